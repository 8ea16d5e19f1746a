// Where board family 6's driver keeps what the capture rig reads: its device context's slot, run and input fields,
// and its video filters' pass count, each filter serving the channel of its factory's descriptor entry.
#include "driver/families/f6/device/device.h"
#include "driver/families/f6/device_dispatch.h"
#include "driver/families/f6/video/video_filter.h"
#include "tests/support/families/form_probe.h"

namespace test_rig {

using Family6 =
    FactoryEntryFamily<family6::CVideoCaptureFilter, family6::Device, family6::VideoFilterDescriptors>;

extern const DeviceProbe kFamily6Probe;
const DeviceProbe kFamily6Probe = FormProbe<Family6>::Make(&family6::DeviceDispatch);

}  // namespace test_rig
