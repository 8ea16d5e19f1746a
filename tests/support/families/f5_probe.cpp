// Where board family 5's driver keeps what the capture rig reads: its device context's slot, run and input fields,
// and its video filters' pass count, each filter serving the channel of its factory's descriptor entry.
#include "driver/families/f5/device/device.h"
#include "driver/families/f5/device_dispatch.h"
#include "driver/families/f5/video/video_filter.h"
#include "tests/support/families/form_probe.h"

namespace test_rig {

using Family5 =
    FactoryEntryFamily<family5::CVideoCaptureFilter, family5::Device, family5::VideoFilterDescriptors>;

extern const DeviceProbe kFamily5Probe;
const DeviceProbe kFamily5Probe = FormProbe<Family5>::Make(&family5::DeviceDispatch);

}  // namespace test_rig
