// Where board family 2's driver keeps what the capture rig reads: its device context's slot, run and input fields,
// and its video filters' pass count. Every video filter serves channel 0 through descriptor entry 0.
#include "driver/families/f2/device/device.h"
#include "driver/families/f2/device_dispatch.h"
#include "driver/families/f2/video/video_filter.h"
#include "tests/support/families/form_probe.h"

namespace test_rig {

namespace {

struct Family2 {
  using VideoFilter = family2::CVideoCaptureFilter;
  static family2::Device* DeviceOf(PKSDEVICE device) { return family2::DeviceOf(device); }
  static bool IsVideoFilterOf(PKSFILTER filter, unsigned channel) {
    return channel == 0 && filter->Descriptor == &family2::VideoFilterDescriptors[0];
  }
};

}  // namespace

extern const DeviceProbe kFamily2Probe;
const DeviceProbe kFamily2Probe = FormProbe<Family2>::Make(&family2::DeviceDispatch);

}  // namespace test_rig
