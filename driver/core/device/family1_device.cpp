// Board family 1's device callbacks.
#include "driver/core/device/family1_device.h"

namespace family1 {

NTSTATUS PnpAdd(PKSDEVICE device) { return STATUS_SUCCESS; }

NTSTATUS PnpStart(PKSDEVICE device, PIRP irp, PCM_RESOURCE_LIST translated, PCM_RESOURCE_LIST untranslated) {
  return STATUS_SUCCESS;
}

constinit const KSDEVICE_DISPATCH DeviceDispatch = {
    .Add = PnpAdd,
    .Start = PnpStart,
};

}  // namespace family1
