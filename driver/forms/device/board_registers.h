// The registers every board family has at the same offsets (BAR 0, 32-bit registers by byte offset) and the values
// the shared device forms write to them; a family's own registers sit in its own map.
#pragma once

#include "driver/common/kernel.h"

namespace forms::reg {

constexpr ULONG kIntEnable = 0x134;
// Address window k: the high 32 bits of its bus base, and the low 32 bits masked to the window alignment.
constexpr ULONG PhyAddrHigh(ULONG window) { return 0x208 + 8 * window; }
constexpr ULONG PhyAddrLow(ULONG window) { return 0x20C + 8 * window; }
constexpr ULONG kControl = 0x4000;
constexpr ULONG kVideoEnable = 0x4008;  // bit ch enables video channel ch
constexpr ULONG kAudioEnable = 0x400C;  // bit a enables audio channel a
constexpr ULONG VideoDmaAddr(ULONG block) { return 0x4040 + 4 * block; }
constexpr ULONG AudioDmaAddr(ULONG channel) { return 0x4060 + 4 * channel; }
constexpr ULONG kLineInDmaAddr = 0x4070;
constexpr ULONG PartLength(ULONG block) { return 0x40C8 + 4 * block; }  // in units of 16 bytes

// REG_CONTROL values and bits.
constexpr ULONG kControlStop = 0;
constexpr ULONG kControlResetAssert = 0x80000000;
constexpr ULONG kControlResetRelease = 0x80FFFFFF;
constexpr ULONG kControlRun = 0x13;
constexpr ULONG kControlRunning = 1u << 0;

// What every read of a board that no longer answers returns.
constexpr ULONG kAllOnes = 0xFFFFFFFF;

}  // namespace forms::reg
