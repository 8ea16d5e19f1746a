// Board family 3's registers beyond the shared map (BAR 0, 32-bit registers by byte offset) and the values the
// driver writes to them. Up to four video channels, each frame written in two parts into the channel's own DMA
// block, the first part REG_PART_LENGTH ch long; embedded audio on the one-input model only; no link configuration
// register and no line-in.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/device/board_registers.h"

namespace family3::reg {

// REG_INT_STATUS (write 1 to acknowledge): bit ch a frame part of video channel ch, bit 8 an embedded-audio half.
constexpr ULONG VideoStatusBit(ULONG channel) { return 1u << channel; }
constexpr ULONG kAudioStatusBit = 1u << 8;
// REG_INT_ENABLE: only the bits the board raises, the audio bit only on the model with audio; on a level-sensitive
// line a status bit nobody takes would hold the line asserted.
constexpr ULONG InterruptEnableMask(ULONG videoChannels, ULONG hasAudio) {
  const ULONG channels = videoChannels == 0 ? 1 : (videoChannels > 4 ? 4 : videoChannels);
  return ((1u << channels) - 1) | (hasAudio > 0 ? kAudioStatusBit : 0);
}

}  // namespace family3::reg
