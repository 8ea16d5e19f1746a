// Board family 3's description for the audio forms: the shared one over its device description and Device.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f3/device/device.h"
#include "driver/forms/audio/device_audio_family.h"

namespace family3 {

// Audio channels: the one-input model's embedded audio at index 0; the four-input model has none.
using AudioFamily = forms::DeviceAudioFamily<Description, Device>;

}  // namespace family3
