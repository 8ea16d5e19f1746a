// Board family 1's description for the audio forms: its device and audio counts, capture pin and pool tags.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_tag.h"
#include "driver/families/f1/device/device.h"
#include "driver/forms/audio/device_access.h"

namespace family1 {

// Audio channels: four embedded-audio channels and the line-in.
struct AudioFamily : forms::DeviceFormsAudioAccess<Description, family1::Device> {
  static constexpr ULONG kAudioCapturePinId = 0;  // the capture pin; the bridge pin is 1

  static constexpr ULONG kFilterContextTag = PoolTag("KCNw");
  static constexpr ULONG kPinTag = PoolTag("KCNw");
  static constexpr ULONG kRingTag = PoolTag("ALF1");
};

}  // namespace family1
