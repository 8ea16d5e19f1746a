// Board family 1's device-callback table, which the dispatcher forwards each bound device's callbacks to.
#include "driver/families/f1/device_dispatch.h"

#include "driver/families/f1/device/pnp_callbacks.h"
#include "driver/families/f1/filter_factories.h"

namespace family1 {

// The device side creates the filter factories at start through the routine Add hands it.
constinit const KSDEVICE_DISPATCH DeviceDispatch = {
    .Add = forms::AddWithFilterFactories<Device, PnpAdd, CreateFilterFactories>,
    .Start = PnpStart,
    .Stop = PnpStopCallback,
    .QueryRemove = PnpQueryRemove,
    .Remove = PnpRemoveCallback,
    .SurpriseRemoval = PnpSurpriseRemoval,
    .SetPower = PnpSetPowerCallback,
};

}  // namespace family1
