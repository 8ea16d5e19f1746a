// Where board family 9's driver keeps what the capture rig reads: its device context's slot, run and input fields,
// and its video filters' pass count, each filter serving the channel of its factory's descriptor entry.
#include "driver/families/f9/device/device.h"
#include "driver/families/f9/device_dispatch.h"
#include "driver/families/f9/video/video_filter.h"
#include "tests/support/families/form_probe.h"

namespace test_rig {

using Family9 =
    FactoryEntryFamily<family9::CVideoCaptureFilter, family9::Device, family9::VideoFilterDescriptors>;

extern const DeviceProbe kFamily9Probe;
const DeviceProbe kFamily9Probe = FormProbe<Family9>::Make(&family9::DeviceDispatch);

}  // namespace test_rig
