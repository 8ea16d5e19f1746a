// Where board family 3's driver keeps what the capture rig reads: its device context's slot, run and input fields,
// and its video filters' pass count, each filter serving the channel of its factory's descriptor entry.
#include "driver/families/f3/device/device.h"
#include "driver/families/f3/device_dispatch.h"
#include "driver/families/f3/video/video_filter.h"
#include "tests/support/families/form_probe.h"

namespace test_rig {

using Family3 =
    FactoryEntryFamily<family3::CVideoCaptureFilter, family3::Device, family3::VideoFilterDescriptors>;

extern const DeviceProbe kFamily3Probe;
const DeviceProbe kFamily3Probe = FormProbe<Family3>::Make(&family3::DeviceDispatch);

}  // namespace test_rig
