// Board family 2's description for the audio forms: the shared one over its device description and Device.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f2/device/device.h"
#include "driver/forms/audio/device_audio_family.h"

namespace family2 {

// Audio channels: embedded audio at index 0, the line-in at 4.
using AudioFamily = forms::DeviceAudioFamily<Description, Device>;

}  // namespace family2
