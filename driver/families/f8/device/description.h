// What the shared device forms take from board family 8: eight video inputs up to 1920 x 1080 and no audio, sixteen
// client slots per input with three frame buffers each, one DMA buffer per pair of inputs, frames landing in two parts
// with a 16-bit frame number, and the channel work items that its ordered stop closes and drains.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f8/device/closable_work_items.h"
#include "driver/forms/device/channel_pair_dma.h"

namespace family8 {

struct Description {
  static constexpr ULONG kMaxVideoChannels = 8;
  static constexpr ULONG kLargestWidth = 1920;
  static constexpr ULONG kLargestHeight = 1080;

  // The client slots: three buffers each holding a whole YUY2 frame of the largest input, zeroed when taken, so that
  // no part of a buffer the board's data did not reach shows old pool contents.
  static constexpr ULONG kSlotsPerChannel = 16;
  static constexpr ULONG kCaptureBuffersPerSlot = 3;
  static constexpr ULONG kCaptureBufferSize = kLargestWidth * kLargestHeight * 2;  // 4,147,200 bytes
  static constexpr bool kLogsVideoSlotRelease = false;
  static constexpr bool kZeroesCaptureBuffers = true;

  // Channel 2k's and 2k + 1's areas share pair k's buffer, reached through window k; a frame's second part lies right
  // behind its first. The pairs are programmed and logged pair by pair.
  static constexpr bool kChannelPairs = true;
  static constexpr ULONG kDmaBlocks = kMaxVideoChannels;
  static constexpr ULONG kDmaBlockSize = 0x400000;  // one channel's area: half a pair buffer
  static constexpr ULONG kAudioAreaSize = 0;
  static constexpr forms::PairProgramming kPairProgramming = forms::PairProgramming::kPairByPair;
  static_assert(kCaptureBufferSize <= kDmaBlockSize);

  // REG_VIDEO_PART_STATUS bits 1-16: the frame number both parts of a frame carry.
  static constexpr ULONG kPartSequenceMask = 0xFFFF;

  // Every start cuts the frames as a 1920 x 1080 frame until the first poll takes the input.
  static constexpr ULONG kStartWidth = kLargestWidth;
  static constexpr ULONG kStartHeight = kLargestHeight;

  // "HDVideo1" to "HDVideo32": eight filters on each of four boards.
  static constexpr ULONG kFilterNumbers = 32;

  template <class Device>
  using OwnVideoPath = ClosableWorkItems<Description, Device>;
};

}  // namespace family8
