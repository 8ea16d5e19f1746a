// Board family 2 as the shared device forms see it: channel counts, slot and buffer sizes and the DMA block plan.
// The arrays keep room for four video channels as every family's do; the board uses channel 0 only.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f2/device/frame_segments.h"

namespace family2 {

struct Description {
  static constexpr ULONG kMaxVideoChannels = 4;
  static constexpr ULONG kAudioChannels = 5;  // the embedded audio of channel 0 uses index 0, the line-in index 4
  static constexpr ULONG kLineInIndex = 4;
  static constexpr ULONG kSlotsPerChannel = 16;
  static constexpr ULONG kCaptureBuffersPerSlot = 3;
  static constexpr ULONG kAudioBuffersPerSlot = 16;
  static constexpr ULONG kCaptureBufferSize = family2::kCaptureBufferSize;  // the four segments end to end
  static constexpr ULONG kDmaBlocks = 4;                                    // one per frame segment
  static constexpr ULONG kDmaBlockSize = family2::kDmaBlockSize;
  static constexpr ULONG kAudioChunkSize = 4096;  // one half of an audio area
  static constexpr ULONG kAudioAreaSize = family2::kAudioAreaSize;  // the last bytes of each block
  static constexpr ULONG kLineInAreaSize = 0x5000;                  // the last bytes of block 0
  static constexpr bool kLogsVideoSlotRelease = false;
  static constexpr bool kZeroesCaptureBuffers = true;
};

static_assert(Description::kDmaBlocks == kFrameSegmentCount, "segment k lands in DMA block k");

}  // namespace family2
