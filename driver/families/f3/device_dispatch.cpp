// Board family 3's device-callback table: Add, Start, Stop and SetPower of the second-generation life cycle.
#include "driver/families/f3/device_dispatch.h"

#include "driver/families/f3/device/device.h"
#include "driver/families/f3/filter_factories.h"
#include "driver/forms/device/start_stop_power_dispatch.h"

namespace family3 {

// The device side creates the filter factories at start through the routine Add hands it.
constinit const KSDEVICE_DISPATCH DeviceDispatch =
    forms::StartStopPowerDispatch<Device, forms::AddWithFilterFactories<Device, PnpAdd, CreateFilterFactories>>();

}  // namespace family3
