// Where board family 5's driver keeps what the capture rig reads: its device context's slot, run and input fields,
// and its video filters' pass count. A video filter serves the channel of its factory's descriptor entry: the filter's
// own descriptor is an edited copy while the settings ask for Match Input, which the family's default (2) does not.
#include "driver/families/f5/device/device.h"
#include "driver/families/f5/device_dispatch.h"
#include "driver/families/f5/video/video_filter.h"
#include "tests/support/families/form_probe.h"

namespace test_rig {

namespace {

struct Family5 {
  using VideoFilter = family5::CVideoCaptureFilter;
  static family5::Device* DeviceOf(PKSDEVICE device) { return family5::DeviceOf(device); }
  static bool IsVideoFilterOf(PKSFILTER filter, unsigned channel) {
    return KsFilterGetParentFilterFactory(filter)->FilterDescriptor == &family5::VideoFilterDescriptors[channel];
  }
};

}  // namespace

extern const DeviceProbe kFamily5Probe;
const DeviceProbe kFamily5Probe = FormProbe<Family5>::Make(&family5::DeviceDispatch);

}  // namespace test_rig
