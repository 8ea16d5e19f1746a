// What a family-3 board is from its PCI device ID and its hardware version: its channels, whether it has embedded
// audio, what its version adds, and the sizes of its DMA blocks and capture buffers.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pci_ids.h"

namespace family3 {

// One DMA block per video channel, the audio areas at the end of the blocks.
constexpr ULONG kDmaBlocks = 4;
constexpr ULONG kDmaBlockSize = 0x500000;
// A capture buffer and a pin's work frame hold one 1024 x 768 YUY2 frame, the largest input the family takes.
constexpr ULONG kCaptureBufferSize = 0x180000;
static_assert(kCaptureBufferSize == 1024 * 768 * 2, "one frame of the largest accepted input");
// REG_FRAME_CAPACITY: the largest frame the board writes, one capture buffer, in its units of 16 bytes.
constexpr ULONG kFrameCapacityUnits = kCaptureBufferSize / 16;

struct ChannelCounts {
  ULONG videoChannels;  // 1 or 4
  ULONG hasAudio;       // 1: the one input's embedded audio
};

// The model of the family's first hardware-ID row has one input with audio; the other four inputs without.
constexpr ChannelCounts ChannelCountsOf(USHORT deviceId) {
  return deviceId == pci_ids::family3::kSingleWithAudio ? ChannelCounts{1, 1} : ChannelCounts{4, 0};
}

// What a hardware version adds: above 121 the board takes the frame capacity and reports input rate, HDCP state
// and output format (extended status); above 122 it also applies the picture controls itself.
struct VersionFeatures {
  ULONG writesFrameCapacity;
  ULONG extendedStatus;
  ULONG hwProcAmp;
};

constexpr VersionFeatures VersionFeaturesOf(ULONG hwVersion) {
  if (hwVersion <= 121) return VersionFeatures{0, 0, 0};
  return VersionFeatures{1, 1, hwVersion > 122 ? 1u : 0u};
}

}  // namespace family3
