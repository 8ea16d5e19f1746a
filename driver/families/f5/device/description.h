// Board family 5 as the shared device forms see it: channel counts, slot and buffer sizes and the DMA block plan.
// The arrays keep room for five audio channels as every family's do; the one model uses the four video channels and
// the embedded audio of each, audio channel a belonging to video channel a, and has no line-in.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f5/device/board_model.h"
#include "driver/families/f5/device/start_split.h"

namespace family5 {

struct Description {
  static constexpr ULONG kMaxVideoChannels = 4;
  static constexpr ULONG kAudioChannels = 5;  // index 4 is the line-in's place in the forms; the model has none
  static constexpr ULONG kLineInIndex = 4;
  static constexpr ULONG kSlotsPerChannel = 16;
  static constexpr ULONG kCaptureBuffersPerSlot = 3;
  static constexpr ULONG kAudioBuffersPerSlot = 16;
  static constexpr ULONG kCaptureBufferSize = family5::kCaptureBufferSize;  // one 4096 x 2560 YUY2 frame
  static constexpr ULONG kDmaBlocks = family5::kDmaBlocks;                  // one per video channel
  static constexpr ULONG kDmaBlockSize = family5::kDmaBlockSize;
  static constexpr ULONG kAudioChunkSize = 4096;  // one half of an audio area
  static constexpr ULONG kAudioAreaSize = family5::kAudioAreaSize;  // the last bytes of each block
  static constexpr ULONG kLineInAreaSize = 0x5000;  // the last bytes of block 0, never placed: m_nLineIn stays 0
  static constexpr bool kLogsVideoSlotRelease = false;
  // A slot's entry completes only with a frame whose first part it took: a fresh buffer must not pass for one.
  static constexpr bool kZeroesCaptureBuffers = true;
  // Every start cuts the frames as a 1920 x 1080 frame until the first poll takes the input.
  static constexpr ULONG kStartWidth = family5::kStartWidth;
  static constexpr ULONG kStartHeight = family5::kStartHeight;
};

}  // namespace family5
