// Board family 7's device-callback table: Add, Start, Stop and SetPower, with the filter factories over the video
// side's eight filter descriptors.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f7/device/device.h"
#include "driver/families/f7/filter_factories.h"
#include "driver/forms/device/start_stop_power_dispatch.h"

namespace family7 {

// The table over the family's own video filters (device_dispatch.cpp).
extern const KSDEVICE_DISPATCH DeviceDispatch;

}  // namespace family7
