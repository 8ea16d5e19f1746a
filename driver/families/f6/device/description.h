// Board family 6 as the shared device forms see it: channel counts, slot and buffer sizes, the channel-pair DMA plan,
// and the delivery in each channel's DPC under the channel's format lock. Eight video inputs, audio channel a the
// embedded audio of video channel a, no line-in.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f6/device/board_model.h"

namespace family6 {

struct Description {
  static constexpr ULONG kMaxVideoChannels = 8;
  static constexpr ULONG kAudioChannels = 8;
  // The forms' place of a line-in. The model has none (m_nLineIn stays 0, which gates every line-in path), so index 4
  // is embedded-audio channel 4 like any other.
  static constexpr ULONG kLineInIndex = 4;
  static constexpr ULONG kSlotsPerChannel = 16;
  static constexpr ULONG kCaptureBuffersPerSlot = 3;
  static constexpr ULONG kAudioBuffersPerSlot = 16;
  static constexpr ULONG kCaptureBufferSize = family6::kCaptureBufferSize;  // one channel area
  static constexpr ULONG kDmaBlocks = family6::kDmaBlocks;                  // channel areas, two per pair buffer
  static constexpr ULONG kDmaBlockSize = family6::kDmaBlockSize;
  static constexpr bool kChannelPairs = true;
  static constexpr ULONG kAudioChunkSize = 4096;                    // one half of an audio area
  static constexpr ULONG kAudioAreaSize = family6::kAudioAreaSize;  // the last bytes of each channel area
  static constexpr bool kLogsVideoSlotRelease = false;
  // A slot's entry completes only with a frame whose first part it took: a fresh buffer must not pass for one.
  static constexpr bool kZeroesCaptureBuffers = true;
  // Each channel's DPC delivers its parts itself, holding the channel's format lock, so that a format change waits
  // for the part in flight.
  static constexpr bool kDeliversInDpc = true;
  static constexpr bool kDeliversUnderFormatLock = true;
  // A changed input counts as valid at the poll that takes it.
  static constexpr bool kChangedInputCountsValid = true;
  // Filters are numbered across up to four boards of eight inputs: channel + 8 x board index.
  static constexpr ULONG kFilterNumbers = 32;
  // Every start cuts the frames as a 1920 x 1080 frame until the first poll takes the input.
  static constexpr ULONG kStartWidth = family6::kStartWidth;
  static constexpr ULONG kStartHeight = family6::kStartHeight;
};

}  // namespace family6
