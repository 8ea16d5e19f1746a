// Board family 7's device-callback table over its own eight video filters.
#include "driver/families/f7/device_dispatch.h"

#include "driver/families/f7/video/video_descriptors.h"

namespace family7 {

constinit const KSDEVICE_DISPATCH DeviceDispatch = forms::StartStopPowerDispatch<
    Device, forms::AddWithFilterFactories<Device, PnpAdd, CreateFilterFactories<VideoFilterDescriptors>>>();

}  // namespace family7
