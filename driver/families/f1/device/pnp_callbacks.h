// Board family 1's device callbacks, which its dispatch table names.
#pragma once

#include "driver/common/kernel.h"

namespace family1 {

NTSTATUS PnpAdd(PKSDEVICE device);
NTSTATUS PnpStart(PKSDEVICE device, PIRP irp, PCM_RESOURCE_LIST translated, PCM_RESOURCE_LIST untranslated);
NTSTATUS PnpQueryRemove(PKSDEVICE device, PIRP irp);
void PnpSurpriseRemoval(PKSDEVICE device, PIRP irp);
void PnpStopCallback(PKSDEVICE device, PIRP irp);
void PnpRemoveCallback(PKSDEVICE device, PIRP irp);
void PnpSetPowerCallback(PKSDEVICE device, PIRP irp, DEVICE_POWER_STATE to, DEVICE_POWER_STATE from);

}  // namespace family1
