// Board family 4 as the shared device forms see it: channel counts, slot and buffer sizes, the DMA block plan and the
// range of the frame sequence numbers.
// The arrays keep room for four video channels and five audio channels as every family's do; the board uses video
// channels 0 and 1 and their embedded audio, audio channels 0 and 1.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f4/device/board_model.h"

namespace family4 {

struct Description {
  static constexpr ULONG kMaxVideoChannels = 4;
  static constexpr ULONG kAudioChannels = 5;  // index 4 is the line-in's place in the forms; the board has none
  static constexpr ULONG kLineInIndex = 4;
  static constexpr ULONG kSlotsPerChannel = 16;
  static constexpr ULONG kCaptureBuffersPerSlot = 3;
  static constexpr ULONG kAudioBuffersPerSlot = 16;
  static constexpr ULONG kCaptureBufferSize = family4::kCaptureBufferSize;  // one part of a frame
  static constexpr ULONG kPartsPerEntry = 2;  // each ring entry keeps a buffer per part
  static constexpr ULONG kDmaBlocks = family4::kDmaBlocks;  // two per video channel
  static constexpr ULONG kDmaBlockSize = family4::kDmaBlockSize;
  static constexpr ULONG kAudioChunkSize = 4096;  // one half of an audio area
  static constexpr ULONG kAudioAreaSize = family4::kAudioAreaSize;  // the last bytes of each block
  static constexpr ULONG kLineInAreaSize = 0x5000;  // never placed: m_nLineIn stays 0
  static constexpr bool kLogsVideoSlotRelease = false;
  static constexpr ULONG kPartSequenceMask = 0xFFFF;  // bits 1-16 of a channel's part status
  // Every start cuts the frames as a 1920 x 1080 frame until the first poll takes the input.
  static constexpr ULONG kStartWidth = 1920;
  static constexpr ULONG kStartHeight = 1080;
  // A part need not fill its buffer: what the board's data did not reach reads as zeroes, never as old pool bytes.
  static constexpr bool kZeroesCaptureBuffers = true;
  // A second part has a block of its own that no first part reaches: a refused one is left as the board wrote it.
  static constexpr bool kMarksRefusedSecondPart = false;
};

}  // namespace family4
