// Where board family 4's driver keeps what the capture rig reads: its device context's slot, run and input fields,
// and its video filters' pass count, each filter serving the channel of its factory's descriptor entry.
#include "driver/families/f4/device/device.h"
#include "driver/families/f4/device_dispatch.h"
#include "driver/families/f4/video/video_filter.h"
#include "tests/support/families/form_probe.h"

namespace test_rig {

using Family4 =
    FactoryEntryFamily<family4::CVideoCaptureFilter, family4::Device, family4::VideoFilterDescriptors>;

extern const DeviceProbe kFamily4Probe;
const DeviceProbe kFamily4Probe = FormProbe<Family4>::Make(&family4::DeviceDispatch);

}  // namespace test_rig
