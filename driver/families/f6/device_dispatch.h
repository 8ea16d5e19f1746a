// Board family 6's device-callback table: Add, Start, Stop and SetPower of the second-generation life cycle, with
// the filter factories over the video side's eight filter descriptors; DeviceDispatch is the one the dispatcher binds
// the family's boards to.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f6/device/device.h"
#include "driver/families/f6/filter_factories.h"
#include "driver/forms/device/start_stop_power_dispatch.h"

namespace family6 {

// The table whose Add hands the device the routine that creates the filter factories at start, the video filters
// from `VideoFilterSet`.
template <auto& VideoFilterSet>
constexpr KSDEVICE_DISPATCH DeviceDispatchOver() {
  return forms::StartStopPowerDispatch<
      Device, forms::AddWithFilterFactories<Device, PnpAdd, CreateFilterFactories<VideoFilterSet>>>();
}

// The table over the family's own video filters (device_dispatch.cpp).
extern const KSDEVICE_DISPATCH DeviceDispatch;

}  // namespace family6
