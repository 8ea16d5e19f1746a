// Board family 5's description for the audio forms: the shared one over its device description and Device.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f5/device/device.h"
#include "driver/forms/audio/device_audio_family.h"

namespace family5 {

// Audio channels: the embedded audio of video channel a at index a; no line-in.
using AudioFamily = forms::DeviceAudioFamily<Description, Device>;

}  // namespace family5
