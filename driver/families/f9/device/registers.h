// Register values of the family-9 board beyond the shared map: the interrupt sources its start enables.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/device/board_registers.h"

namespace family9::reg {

using namespace forms::reg;

// REG_INT_ENABLE at start: every source. The board raises only bits 0 to inputs - 1 (a part of video channel ch);
// the interrupt routine acknowledges every bit it reads, so no other bit can hold the line asserted.
constexpr ULONG kInterruptEnableAll = 0x3FFFF;

}  // namespace family9::reg
