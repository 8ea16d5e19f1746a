// What the shared device forms take from board family 9: four video inputs (two on the two-input model) up to
// 1920 x 1200 and no audio, sixteen client slots per input with three frame buffers each, one DMA block per input
// whose end is the board's audio reserve, and frames landing in two parts without a frame number.
#pragma once

#include "driver/common/kernel.h"

namespace family9 {

struct Description {
  static constexpr ULONG kMaxVideoChannels = 4;
  static constexpr ULONG kLargestWidth = 1920;
  static constexpr ULONG kLargestHeight = 1200;

  // The client slots: three buffers each holding a whole YUY2 frame of the largest input, zeroed when taken, so that
  // no part of a buffer the board's data did not reach shows old pool contents.
  static constexpr ULONG kSlotsPerChannel = 16;
  static constexpr ULONG kCaptureBuffersPerSlot = 3;
  static constexpr ULONG kCaptureBufferSize = kLargestWidth * kLargestHeight * 2;  // 4,608,000 bytes
  static constexpr bool kLogsVideoSlotRelease = false;
  static constexpr bool kZeroesCaptureBuffers = true;

  // Block ch belongs to channel ch, on the two-input model too; a frame's second part lies right behind its first.
  // The last 40,960 bytes of each block are the board's audio reserve: the board is given its address, and nothing
  // writes there.
  static constexpr ULONG kDmaBlocks = 4;
  static constexpr ULONG kDmaBlockSize = 0x400000;
  static constexpr ULONG kAudioAreaSize = 40960;
  // The bytes of a frame (both parts) a block holds in front of its reserve: the board writes no more, so a larger
  // frame (1920 x 1200 in YUY2, 4,608,000 bytes) is refused as an input.
  static constexpr ULONG kLargestFrameBytes = kDmaBlockSize - kAudioAreaSize;
  static_assert(kLargestFrameBytes == 4153344);
  static_assert(kLargestFrameBytes <= kCaptureBufferSize);

  // Every start cuts the frames as a 1920 x 1080 frame until the first poll takes the input.
  static constexpr ULONG kStartWidth = 1920;
  static constexpr ULONG kStartHeight = 1080;

  // "HDVideo1" to "HDVideo16": up to four inputs on each of four boards.
  static constexpr ULONG kFilterNumbers = 16;
};

}  // namespace family9
