// Board family 1: the device callbacks the dispatcher forwards to.
#pragma once

#include "driver/common/kernel.h"

namespace family1 {

extern const KSDEVICE_DISPATCH DeviceDispatch;

NTSTATUS PnpAdd(PKSDEVICE device);
NTSTATUS PnpStart(PKSDEVICE device, PIRP irp, PCM_RESOURCE_LIST translated, PCM_RESOURCE_LIST untranslated);

}  // namespace family1
