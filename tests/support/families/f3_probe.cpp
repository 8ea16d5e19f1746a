// Where board family 3's driver keeps what the capture rig reads: its device context's slot, run and input fields,
// and its video filters' pass count. A video filter serves the channel of its factory's descriptor entry: the filter's
// own descriptor is an edited copy while the settings ask for Match Input, which the family's default does.
#include "driver/families/f3/device/device.h"
#include "driver/families/f3/device_dispatch.h"
#include "driver/families/f3/video/video_filter.h"
#include "tests/support/families/form_probe.h"

namespace test_rig {

namespace {

struct Family3 {
  using VideoFilter = family3::CVideoCaptureFilter;
  static family3::Device* DeviceOf(PKSDEVICE device) { return family3::DeviceOf(device); }
  static bool IsVideoFilterOf(PKSFILTER filter, unsigned channel) {
    return KsFilterGetParentFilterFactory(filter)->FilterDescriptor == &family3::VideoFilterDescriptors[channel];
  }
};

}  // namespace

extern const DeviceProbe kFamily3Probe;
const DeviceProbe kFamily3Probe = FormProbe<Family3>::Make(&family3::DeviceDispatch);

}  // namespace test_rig
