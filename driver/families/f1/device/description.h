// Board family 1 as the shared device forms see it: channel counts, slot and buffer sizes, the DMA block plan, the
// range of the frame sequence numbers.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f1/device/registers.h"

namespace family1 {

struct Description {
  static constexpr ULONG kMaxVideoChannels = 4;
  static constexpr ULONG kAudioChannels = 5;  // four embedded-audio channels and the line-in
  static constexpr ULONG kLineInIndex = 4;
  static constexpr ULONG kSlotsPerChannel = 16;
  static constexpr ULONG kCaptureBuffersPerSlot = 3;
  static constexpr ULONG kAudioBuffersPerSlot = 16;
  static constexpr ULONG kCaptureBufferSize = 4608000;  // 1920 x 1200 x 2: the largest accepted input in YUY2
  static constexpr ULONG kDmaBlocks = 4;                // one per video channel
  static constexpr ULONG kDmaBlockSize = 0x500000;
  static constexpr ULONG kAudioChunkSize = 4096;    // one half of an audio area
  static constexpr ULONG kAudioAreaSize = 0xA000;   // the last bytes of each block
  static constexpr ULONG kLineInAreaSize = 0x5000;  // the last bytes of block 0
  static constexpr bool kLogsVideoSlotRelease = true;
  static constexpr ULONG kPartSequenceMask = reg::kPartSequenceMask;
};

}  // namespace family1
