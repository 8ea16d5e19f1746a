// Where board family 8's driver keeps what the capture rig reads: its device context's slot, run and input fields,
// and its video filters' pass count, each filter serving the channel of its factory's descriptor entry.
#include "driver/families/f8/device/device.h"
#include "driver/families/f8/device_dispatch.h"
#include "driver/families/f8/video/video_filter.h"
#include "tests/support/families/form_probe.h"

namespace test_rig {

using Family8 =
    FactoryEntryFamily<family8::CVideoCaptureFilter, family8::Device, family8::VideoFilterDescriptors>;

extern const DeviceProbe kFamily8Probe;
const DeviceProbe kFamily8Probe = FormProbe<Family8>::Make(&family8::DeviceDispatch);

}  // namespace test_rig
