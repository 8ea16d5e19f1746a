// What a family-4 board is: two video inputs with their embedded audio, each frame landing in two parts in two DMA
// blocks of its own, the sizes of those blocks and of the capture buffers, and what its hardware version adds.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/device/frame_split.h"

namespace family4 {

// Every model has two video inputs, each with its embedded audio, and no line-in.
constexpr ULONG kVideoChannels = 2;
constexpr ULONG kEmbeddedAudioChannels = 2;

// Four blocks: channel ch's first part lands at the start of block 2ch, the rest at the start of block 2ch + 1.
constexpr ULONG kDmaBlocks = 4;
constexpr ULONG kDmaBlockSize = 0x900000;
constexpr ULONG FirstPartBlock(ULONG ch) { return 2 * ch; }
constexpr ULONG SecondPartBlock(ULONG ch) { return 2 * ch + 1; }

// The last 20,480 bytes of every block are an audio area; audio channel a uses the area of block a, so channel 1's
// audio sits behind channel 0's second part.
constexpr ULONG kAudioAreaSize = 0x5000;
// The most a part may hold: what a block has in front of its audio area (9,416,704 bytes).
constexpr ULONG kLargestPart = kDmaBlockSize - kAudioAreaSize;
// REG_FRAME_CAPACITY: the board cuts each part at this many units of 16 bytes, so that no part it writes, whatever
// its input, reaches into an audio area.
constexpr ULONG kFrameCapacityUnits = kLargestPart / 16;
static_assert(kFrameCapacityUnits == 588544, "a block's video area in units of 16 bytes");

// A client slot's ring entry keeps one capture buffer per part, each as large as a block.
constexpr ULONG kCaptureBufferSize = kDmaBlockSize;

// Both parts of a split fit in front of their blocks' audio areas.
constexpr bool PartsFitBlocks(const forms::FrameSplit& split) {
  return split.FirstLength <= kLargestPart && split.SecondLength <= kLargestPart;
}

// What a hardware version adds: from 123 on the board takes the frame capacity, reports input rate, HDCP state and
// output format (extended status) and applies the picture controls itself.
struct VersionFeatures {
  ULONG writesFrameCapacity;
  ULONG extendedStatus;
  ULONG hwProcAmp;
};

constexpr VersionFeatures VersionFeaturesOf(ULONG hwVersion) {
  return hwVersion >= 123 ? VersionFeatures{1, 1, 1} : VersionFeatures{0, 0, 0};
}

}  // namespace family4
