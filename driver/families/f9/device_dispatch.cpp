// Board family 9's device-callback table: Add, Start, Stop and SetPower of the second-generation life cycle, with the
// filter factories over the video side's four filter descriptors.
#include "driver/families/f9/device_dispatch.h"

#include "driver/families/f9/device/device.h"
#include "driver/families/f9/filter_factories.h"
#include "driver/families/f9/video/video_filter.h"
#include "driver/forms/device/start_stop_power_dispatch.h"

namespace family9 {

// The device side creates the filter factories at start through the routine Add hands it.
constinit const KSDEVICE_DISPATCH DeviceDispatch = forms::StartStopPowerDispatch<
    Device, forms::AddWithFilterFactories<Device, PnpAdd, CreateFilterFactories<VideoFilterDescriptors>>>();

}  // namespace family9
