// Board family 6's device-callback table over its own eight video filters.
#include "driver/families/f6/device_dispatch.h"

#include "driver/families/f6/video/video_filter.h"

namespace family6 {

constinit const KSDEVICE_DISPATCH DeviceDispatch = DeviceDispatchOver<VideoFilterDescriptors>();

}  // namespace family6
