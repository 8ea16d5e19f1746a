// What the shared device forms take from board family 7: eight video inputs up to 1920 x 1080 and no audio, sixteen
// client slots per input with one frame buffer each, and one DMA buffer per pair of inputs, programmed and placed as
// the older generation's boards are.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/device/channel_pair_dma.h"

namespace family7 {

struct Description {
  static constexpr ULONG kMaxVideoChannels = 8;
  static constexpr ULONG kLargestWidth = 1920;
  static constexpr ULONG kLargestHeight = 1080;

  // The client slots: one buffer holding a whole YUY2 frame of the largest input, zeroed when taken.
  static constexpr ULONG kSlotsPerChannel = 16;
  static constexpr ULONG kCaptureBuffersPerSlot = 1;
  static constexpr ULONG kCaptureBufferSize = kLargestWidth * kLargestHeight * 2;  // 4,147,200 bytes
  static constexpr bool kLogsVideoSlotRelease = false;
  static constexpr bool kZeroesCaptureBuffers = true;

  // Channel 2k's and 2k + 1's areas share pair k's buffer. Each area holds the largest frame delivery accepts, its
  // two parts one behind the other (a frame of 1920 x 1080 would not fit an area of 0x200000 bytes and would run into
  // the next channel's area or past the buffer).
  static constexpr bool kChannelPairs = true;
  static constexpr ULONG kDmaBlocks = kMaxVideoChannels;
  static constexpr ULONG kDmaBlockSize = 0x400000;
  static constexpr ULONG kAudioAreaSize = 0;
  static constexpr forms::PairProgramming kPairProgramming = forms::PairProgramming::kPairByPair;
  static constexpr ULONG kPlacementAttempts = 1000;
  static_assert(kCaptureBufferSize <= kDmaBlockSize);

  // "HDVideo1" to "HDVideo32": eight filters on each of four boards.
  static constexpr ULONG kFilterNumbers = 32;
};

}  // namespace family7
