// Board family 3 as the shared device forms see it: channel counts, slot and buffer sizes, the DMA block plan and
// the range of the frame sequence numbers.
// The arrays keep room for four video channels and five audio channels as every family's do; the one-input model
// uses video channel 0 and audio channel 0, the four-input model the four video channels and no audio.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f3/device/board_model.h"
#include "driver/families/f3/device/start_split.h"

namespace family3 {

struct Description {
  static constexpr ULONG kMaxVideoChannels = 4;
  static constexpr ULONG kAudioChannels = 5;  // index 4 is the line-in's place in the forms; no model has one
  static constexpr ULONG kLineInIndex = 4;
  static constexpr ULONG kSlotsPerChannel = 16;
  static constexpr ULONG kCaptureBuffersPerSlot = 3;
  static constexpr ULONG kAudioBuffersPerSlot = 16;
  static constexpr ULONG kCaptureBufferSize = family3::kCaptureBufferSize;  // one 1024 x 768 YUY2 frame
  static constexpr ULONG kDmaBlocks = family3::kDmaBlocks;                  // one per video channel
  static constexpr ULONG kDmaBlockSize = family3::kDmaBlockSize;
  static constexpr ULONG kAudioChunkSize = 4096;  // one half of an audio area
  static constexpr ULONG kAudioAreaSize = 0xA000;   // the last bytes of each block
  static constexpr ULONG kLineInAreaSize = 0x5000;  // the last bytes of block 0, never placed: m_nLineIn stays 0
  static constexpr bool kLogsVideoSlotRelease = false;
  static constexpr ULONG kPartSequenceMask = 0xFFFF;  // bits 1-16 of a channel's part status
  // Every start cuts the frames as a 720 x 480 frame until the first poll takes the input.
  static constexpr ULONG kStartWidth = family3::kStartWidth;
  static constexpr ULONG kStartHeight = family3::kStartHeight;
};

}  // namespace family3
