// Where board family 1's driver keeps what the capture rig reads: its device context's slot, run and input fields,
// and its video filters' pass count. A video filter serves the channel of its descriptor's entry.
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/device_dispatch.h"
#include "driver/families/f1/video/video_filter.h"
#include "tests/support/families/form_probe.h"

namespace test_rig {

namespace {

struct Family1 {
  using VideoFilter = family1::CVideoCaptureFilter;
  static family1::Device* DeviceOf(PKSDEVICE device) { return family1::DeviceOf(device); }
  static bool IsVideoFilterOf(PKSFILTER filter, unsigned channel) {
    return filter->Descriptor == &family1::VideoFilterDescriptors[channel];
  }
};

}  // namespace

extern const DeviceProbe kFamily1Probe;
const DeviceProbe kFamily1Probe = FormProbe<Family1>::Make(&family1::DeviceDispatch);

}  // namespace test_rig
