// Board family 4's registers beyond the shared map (BAR 0, 32-bit registers by byte offset) and the values the
// driver writes to them. Two video channels, channel ch's first part landing in DMA block 2ch and the rest in block
// 2ch + 1, REG_PART_LENGTH of each block its part's length; the two inputs' embedded audio; no link configuration
// register and no line-in.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/device/board_registers.h"
#include "driver/forms/device/part_interrupt.h"

namespace family4::reg {

// REG_INT_ENABLE: only the bits the board raises, a part of either video channel and a half of either embedded audio
// (0x303); on a level-sensitive line a status bit nobody takes would hold the line asserted.
constexpr ULONG kInterruptEnableMask = forms::PartVideoStatusBit(0) | forms::PartVideoStatusBit(1) |
                                       forms::PartAudioStatusBit(0) | forms::PartAudioStatusBit(1);
static_assert(kInterruptEnableMask == 0x303, "video bits 0-1, audio bits 8-9");

}  // namespace family4::reg
