// Where board family 6's driver keeps what the capture rig reads: its device context's slot, run and input fields,
// and its video filters' pass count. A video filter serves the channel of its factory's descriptor entry: the filter's
// own descriptor is an edited copy while the settings ask for Match Input, the family's default.
#include "driver/families/f6/device/device.h"
#include "driver/families/f6/device_dispatch.h"
#include "driver/families/f6/video/video_filter.h"
#include "tests/support/families/form_probe.h"

namespace test_rig {

namespace {

struct Family6 {
  using VideoFilter = family6::CVideoCaptureFilter;
  static family6::Device* DeviceOf(PKSDEVICE device) { return family6::DeviceOf(device); }
  static bool IsVideoFilterOf(PKSFILTER filter, unsigned channel) {
    return KsFilterGetParentFilterFactory(filter)->FilterDescriptor == &family6::VideoFilterDescriptors[channel];
  }
};

}  // namespace

extern const DeviceProbe kFamily6Probe;
const DeviceProbe kFamily6Probe = FormProbe<Family6>::Make(&family6::DeviceDispatch);

}  // namespace test_rig
