// Board family 2's registers beyond the shared map (BAR 0, 32-bit registers by byte offset) and the values the
// driver writes to them. One video channel, its frame written as four segments, segment k into DMA block k, with
// segment k's length in the shared map's PartLength(k); no link configuration register.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/device/board_registers.h"

namespace family2::reg {

// REG_HW_VERSION: bits 24-27 the board index (0 to 15).
using forms::reg::HwVersionOf;
using forms::reg::MinorVersionOf;
constexpr ULONG BoardIndexOf(ULONG word) { return (word >> 24) & 0xF; }
using forms::reg::TransportOf;

// From this hardware version the board reports input rate and HDCP state and takes the frame capacity; above it, it
// also applies the picture controls.
constexpr ULONG kExtendedStatusVersion = 122;
// The largest segment the board writes, in its units of 16 bytes: one DMA block of 0x500000 bytes.
constexpr ULONG kFrameCapacityUnits = 0x50000;

// REG_INT_STATUS (write 1 to acknowledge): a video half-frame, an embedded-audio half and a line-in half.
constexpr ULONG kVideoStatusBit = 1u << 0;
constexpr ULONG kAudioStatusBit = 1u << 8;
constexpr ULONG kLineInStatusBit = 1u << 12;
// REG_INT_ENABLE: only the bits the board raises, the line-in's only on the model that has one; on a level-sensitive
// line a status bit nobody takes would hold the line asserted.
constexpr ULONG InterruptEnableMask(ULONG lineIn) {
  return kVideoStatusBit | kAudioStatusBit | (lineIn > 0 ? kLineInStatusBit : 0);
}

// Bit 0 names the half of the frame just written: 1 for segments 0 and 1, 0 for segments 2 and 3.
constexpr ULONG kVideoPartStatus = 0x4080;
constexpr ULONG kFirstHalf = 1u << 0;
// Bit 0 names the audio half just written, for the embedded audio and for the line-in.
constexpr ULONG kAudioHalfStatus = 0x40A0;
constexpr ULONG kLineInHalfStatus = 0x40B0;

}  // namespace family2::reg
