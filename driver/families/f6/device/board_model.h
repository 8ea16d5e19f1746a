// What a family-6 board is from its hardware version: the sizes of its pair buffers, channel areas and capture
// buffers, the largest frame an area holds, and what its version adds.
#pragma once

#include "driver/common/kernel.h"

namespace family6 {

// Eight channel areas, two per pair buffer (channel 2k in the first half, 2k + 1 in the second); a frame's second
// part lies right behind its first, the channel's audio area at the end of its half.
constexpr ULONG kDmaBlocks = 8;
constexpr ULONG kDmaBlockSize = 0x500000;  // one channel's area: half a pair buffer
constexpr ULONG kAudioAreaSize = 0x5000;   // two 4096-byte halves and the rest of the board's audio ring

// The largest frame the family takes: a 1920 x 1200 YUY2 frame. Every input the rule takes fits its channel's area
// in front of the audio area, so the board is never asked to write into it.
constexpr ULONG kLargestFrameBytes = 1920 * 1200 * 2;
static_assert(kLargestFrameBytes == 4608000, "one 1920 x 1200 YUY2 frame");
static_assert(kLargestFrameBytes <= kDmaBlockSize - kAudioAreaSize, "the largest frame fits in front of the audio area");
// REG_FRAME_CAPACITY: the largest frame the board writes, in its units of 16 bytes.
constexpr ULONG kFrameCapacityUnits = kLargestFrameBytes / 16;
static_assert(kFrameCapacityUnits == 288000, "the capacity the board takes");

// A capture buffer holds what a channel's area holds.
constexpr ULONG kCaptureBufferSize = kDmaBlockSize;

// What a hardware version adds: from 122 on the board takes the frame capacity and reports input rate, HDCP state and
// output format (extended status). No version applies the picture controls itself: the pins adjust in software.
struct VersionFeatures {
  ULONG extendedStatus;
  ULONG hwProcAmp;
};

constexpr VersionFeatures VersionFeaturesOf(ULONG hwVersion) {
  return hwVersion >= 122 ? VersionFeatures{1, 0} : VersionFeatures{0, 0};
}

// Until an input is taken a channel's frames are cut as a 1920 x 1080 frame.
constexpr ULONG kStartWidth = 1920;
constexpr ULONG kStartHeight = 1080;

}  // namespace family6
