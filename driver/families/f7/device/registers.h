// Register values of the family-7 board beyond the shared map: what its start and stop sequences write, the board
// index's width, and the interrupt and input bits it reports.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/device/board_registers.h"

namespace family7::reg {

using namespace forms::reg;

// REG_HW_VERSION bits 24-25: the board index, which numbers the board's filters.
constexpr ULONG BoardIndexOf(ULONG word) { return (word >> 24) & 0x3; }

// The start sequence's writes, which are the board's contract and go out as they stand: every interrupt source
// enabled, the enable registers' start values, three setup registers cleared and a command to REG_HW_VERSION that
// leaves the value it reads unchanged.
constexpr ULONG kInterruptEnableAll = 0x3FFFF;
constexpr ULONG kStartVideoEnable = 0x15090;
constexpr ULONG kStartAudioEnable = 0x80;
constexpr ULONG kEngineSetupA = 0x4140;
constexpr ULONG kEngineSetupB = 0x4144;
constexpr ULONG kEngineHold = 0x40A0;  // 0 at start, 1 at stop
constexpr ULONG kStartVersionCommand = 0;
// The stop sequence's commands before the idle handshake.
constexpr ULONG kStopVersionCommand = 0xFF;
constexpr ULONG kEngineHoldOn = 1;

// REG_INT_STATUS: bit ch for a frame part of video channel ch; the board has no other source the driver serves.
constexpr ULONG kVideoStatusBits = 0xFF;

// REG_VIDEO_PART_STATUS bit 0: the part that landed is a frame's first.
constexpr ULONG kFirstPartLanded = 1u << 0;

}  // namespace family7::reg
