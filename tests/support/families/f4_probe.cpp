// Where board family 4's driver keeps what the capture rig reads: its device context's slot, run and input fields,
// and its video filters' pass count. A video filter serves the channel of its factory's descriptor entry: the filter's
// own descriptor is an edited copy while the settings ask for Match Input, which the family's default (2) does not.
#include "driver/families/f4/device/device.h"
#include "driver/families/f4/device_dispatch.h"
#include "driver/families/f4/video/video_filter.h"
#include "tests/support/families/form_probe.h"

namespace test_rig {

namespace {

struct Family4 {
  using VideoFilter = family4::CVideoCaptureFilter;
  static family4::Device* DeviceOf(PKSDEVICE device) { return family4::DeviceOf(device); }
  static bool IsVideoFilterOf(PKSFILTER filter, unsigned channel) {
    return KsFilterGetParentFilterFactory(filter)->FilterDescriptor == &family4::VideoFilterDescriptors[channel];
  }
};

}  // namespace

extern const DeviceProbe kFamily4Probe;
const DeviceProbe kFamily4Probe = FormProbe<Family4>::Make(&family4::DeviceDispatch);

}  // namespace test_rig
