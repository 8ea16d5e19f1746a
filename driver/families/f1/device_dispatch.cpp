// Board family 1's device-callback table, which the dispatcher forwards each bound device's callbacks to.
#include "driver/families/f1/device_dispatch.h"

#include "driver/families/f1/device/pnp_callbacks.h"

namespace family1 {

constinit const KSDEVICE_DISPATCH DeviceDispatch = {
    .Add = PnpAdd,
    .Start = PnpStart,
    .Stop = PnpStopCallback,
    .QueryRemove = PnpQueryRemove,
    .Remove = PnpRemoveCallback,
    .SurpriseRemoval = PnpSurpriseRemoval,
    .SetPower = PnpSetPowerCallback,
};

}  // namespace family1
