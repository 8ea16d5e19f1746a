// Board family 1 as the shared device forms see it: channel counts, slot and buffer sizes, the DMA block plan.
#pragma once

#include "driver/common/kernel.h"

namespace family1 {

struct Description {
  static constexpr ULONG kMaxVideoChannels = 4;
  static constexpr ULONG kAudioChannels = 5;  // four embedded-audio channels and the line-in
  static constexpr ULONG kSlotsPerChannel = 16;
  static constexpr ULONG kCaptureBuffersPerSlot = 3;
  static constexpr ULONG kAudioBuffersPerSlot = 16;
  static constexpr ULONG kCaptureBufferSize = 4608000;  // 1920 x 1200 x 2: the largest accepted input in YUY2
  static constexpr bool kLogsVideoSlotRelease = true;
};

}  // namespace family1
