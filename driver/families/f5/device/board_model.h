// What a family-5 board is from its hardware version: the sizes of its DMA blocks and capture buffers, the largest
// frame a block holds, and what its version adds.
#pragma once

#include "driver/common/kernel.h"

namespace family5 {

// One DMA block per video channel; a frame's second part lies right behind its first, the channel's audio area at
// the end of the block.
constexpr ULONG kDmaBlocks = 4;
constexpr ULONG kDmaBlockSize = 0xD00000;
constexpr ULONG kAudioAreaSize = 0xA000;  // two 4096-byte halves and the rest of the board's audio ring
// The bytes of a frame (both parts) the block holds in front of its audio area: a larger frame is never programmed.
constexpr ULONG kLargestFrameBytes = kDmaBlockSize - kAudioAreaSize;
static_assert(kLargestFrameBytes == 13590528, "the block in front of its audio area");
// REG_FRAME_CAPACITY: the largest frame the board writes, in its units of 16 bytes. What the block holds, so that a
// board streaming an input the driver refused still never writes into the audio area or past the block.
constexpr ULONG kFrameCapacityUnits = kLargestFrameBytes / 16;

// A capture buffer and a pin's work frame hold one 4096 x 2560 YUY2 frame, the largest input the family takes.
constexpr ULONG kCaptureBufferSize = 0x1400000;
static_assert(kCaptureBufferSize == 4096 * 2560 * 2, "one frame of the largest accepted input");

// What a hardware version adds: above 122 the board takes the frame capacity, reports input rate, HDCP state and
// output format (extended status) and applies the picture controls itself.
struct VersionFeatures {
  ULONG extendedStatus;
  ULONG hwProcAmp;
};

constexpr VersionFeatures VersionFeaturesOf(ULONG hwVersion) {
  return hwVersion > 122 ? VersionFeatures{1, 1} : VersionFeatures{0, 0};
}

}  // namespace family5
