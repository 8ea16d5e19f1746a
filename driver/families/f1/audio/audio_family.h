// Board family 1's description for the audio forms: the shared one over its device description and Device.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f1/device/device.h"
#include "driver/forms/audio/device_audio_family.h"

namespace family1 {

// Audio channels: four embedded-audio channels and the line-in.
using AudioFamily = forms::DeviceAudioFamily<Description, Device>;

}  // namespace family1
