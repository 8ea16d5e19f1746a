// Board family 1's device callbacks, which its dispatch table names (Add through the family's top level).
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f1/device/device.h"

namespace family1 {

// Add, with the routine that creates the board's filter factories at start.
NTSTATUS PnpAdd(PKSDEVICE device, Device::FilterFactoryCreator createFilterFactories);
NTSTATUS PnpStart(PKSDEVICE device, PIRP irp, PCM_RESOURCE_LIST translated, PCM_RESOURCE_LIST untranslated);
NTSTATUS PnpQueryRemove(PKSDEVICE device, PIRP irp);
void PnpSurpriseRemoval(PKSDEVICE device, PIRP irp);
void PnpStopCallback(PKSDEVICE device, PIRP irp);
void PnpRemoveCallback(PKSDEVICE device, PIRP irp);
void PnpSetPowerCallback(PKSDEVICE device, PIRP irp, DEVICE_POWER_STATE to, DEVICE_POWER_STATE from);

}  // namespace family1
