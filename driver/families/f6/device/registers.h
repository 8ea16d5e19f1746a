// Board family 6's registers beyond the shared map (BAR 0, 32-bit registers by byte offset) and the values the
// driver writes to them. Eight video channels, each frame written in two parts into the channel's half of its pair
// buffer, the first part REG_PART_LENGTH ch long; the embedded audio of each channel (bit 12 is audio channel 4's);
// no link configuration register and no line-in.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/device/board_registers.h"
#include "driver/forms/device/part_interrupt.h"

namespace family6::reg {

// REG_INT_ENABLE: only the bits the board raises, a part of each video channel and a half of each channel's
// embedded audio; on a level-sensitive line a status bit nobody takes would hold the line asserted.
constexpr ULONG InterruptEnableMask(ULONG videoChannels) {
  const ULONG channels = videoChannels == 0 ? 1 : (videoChannels > 8 ? 8 : videoChannels);
  ULONG mask = 0;
  for (ULONG ch = 0; ch < channels; ++ch) mask |= forms::PartVideoStatusBit(ch) | forms::PartAudioStatusBit(ch);
  return mask;
}
static_assert(InterruptEnableMask(8) == 0xFFFF, "eight inputs, each with its audio");

}  // namespace family6::reg
