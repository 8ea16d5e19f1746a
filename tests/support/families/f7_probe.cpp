// Where board family 7's driver keeps what the capture rig reads: its device context's slot, run and input fields,
// each filter serving the channel of its factory's descriptor entry; the board has no audio.
#include "driver/families/f7/device/device.h"
#include "driver/families/f7/device_dispatch.h"
#include "driver/families/f7/video/video_descriptors.h"
#include "tests/support/families/form_probe.h"

namespace test_rig {

using Family7 =
    FactoryEntryFamily<family7::CVideoCaptureFilter, family7::Device, family7::VideoFilterDescriptors>;

extern const DeviceProbe kFamily7Probe;
const DeviceProbe kFamily7Probe = FormProbe<Family7>::Make(&family7::DeviceDispatch);

}  // namespace test_rig
