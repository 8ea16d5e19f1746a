// Board family 6's description for the audio forms: the shared one over its device description and Device.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f6/device/device.h"
#include "driver/forms/audio/device_audio_family.h"

namespace family6 {

// Audio channels: the embedded audio of video channel a at index a, 0 to 7; no line-in. Its pins hand out whole
// blocks of their format, without silence after them.
struct AudioFamily : forms::DeviceAudioFamily<Description, Device> {
  using AudioReads = forms::WholeAudioBlocks;
};

}  // namespace family6
