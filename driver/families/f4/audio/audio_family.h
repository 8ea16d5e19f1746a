// Board family 4's description for the audio forms: the shared one over its device description and Device.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f4/device/device.h"
#include "driver/forms/audio/device_audio_family.h"

namespace family4 {

// Audio channels: the embedded audio of video channels 0 and 1 at indexes 0 and 1; no line-in.
using AudioFamily = forms::DeviceAudioFamily<Description, Device>;

}  // namespace family4
