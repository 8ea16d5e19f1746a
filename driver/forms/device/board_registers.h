// The registers every board family has at the same offsets (BAR 0, 32-bit registers by byte offset) and the values
// the shared device forms write to them; a family's own registers sit in its own map.
#pragma once

#include "driver/common/kernel.h"

namespace forms::reg {

// Bit 0: 5 GT/s (else 2.5); bits 1-2: the lane count's code, x1, x2, x4 or x8.
constexpr ULONG kLinkStatus = 0x144;
constexpr ULONG kIntEnable = 0x134;
// Address window k: the high 32 bits of its bus base, and the low 32 bits masked to the window alignment.
constexpr ULONG PhyAddrHigh(ULONG window) { return 0x208 + 8 * window; }
constexpr ULONG PhyAddrLow(ULONG window) { return 0x20C + 8 * window; }
constexpr ULONG kControl = 0x4000;
constexpr ULONG kIntStatus = 0x4004;    // write 1 to acknowledge
constexpr ULONG kIntStatusAckMask = 0xFFFFFF;
constexpr ULONG kVersionV = 0x4010;
constexpr ULONG kFrameCapacity = 0x4024;  // the largest frame or segment the board writes, in units of 16 bytes
// Bits 8-15 the hardware version, 16-23 its minor number, 28-31 the frame transport; from bit 24 the board index, as
// wide as the family's map says.
constexpr ULONG kHwVersion = 0x4160;
constexpr ULONG HwVersionOf(ULONG word) { return (word >> 8) & 0xFF; }
constexpr ULONG MinorVersionOf(ULONG word) { return (word >> 16) & 0xFF; }
constexpr ULONG TransportOf(ULONG word) { return word >> 28; }
constexpr ULONG kVideoEnable = 0x4008;  // bit ch enables video channel ch
constexpr ULONG kAudioEnable = 0x400C;  // bit a enables audio channel a
constexpr ULONG VideoDmaAddr(ULONG block) { return 0x4040 + 4 * block; }
constexpr ULONG AudioDmaAddr(ULONG channel) { return 0x4060 + 4 * channel; }
constexpr ULONG kLineInDmaAddr = 0x4070;
constexpr ULONG PartLength(ULONG block) { return 0x40C8 + 4 * block; }  // in units of 16 bytes
// On a board that lands a frame in two parts: bit 0 set for a first part, from bit 1 up the frame's sequence number
// (as wide as the family's description says), the same for both parts of one frame.
constexpr ULONG VideoPartStatus(ULONG channel) { return 0x4080 + 4 * channel; }
constexpr ULONG kPartFirst = 1u << 0;
constexpr ULONG kPartSequenceShift = 1;
// Bit 0 names the half of audio channel a's area just written: 1 for the first.
constexpr ULONG AudioHalfStatus(ULONG channel) { return 0x40A0 + 4 * channel; }

// A board's inputs and the output format its scaler makes.

// Bit ch: channel ch has a signal; bit 8 + ch: its input is interlaced.
constexpr ULONG kInputStatus = 0x4014;
constexpr ULONG InputPresentBit(ULONG channel) { return 1u << channel; }
constexpr ULONG InputInterlacedBit(ULONG channel) { return 1u << (8 + channel); }
// Bit ch: channel ch's input is HDCP-protected.
constexpr ULONG kHdcpStatus = 0x4020;
// Width in bits 0-15, height in bits 16-31 (lines per field for an interlaced input).
constexpr ULONG InputSize(ULONG channel) { return 0x4168 + 8 * channel; }
// Brightness, contrast, hue and saturation, one byte each from bit 0 up.
constexpr ULONG Procamp(ULONG channel) { return 0x416C + 8 * channel; }
constexpr ULONG InputRate(ULONG channel) { return 0x41B8 + 4 * channel; }
// The running pin's output size (width | height << 16) and its frames per second.
constexpr ULONG OutputSize(ULONG channel) { return 0x41E0 + 4 * channel; }
constexpr ULONG OutputRate(ULONG channel) { return 0x4208 + 4 * channel; }

// REG_CONTROL values and bits.
constexpr ULONG kControlStop = 0;
constexpr ULONG kControlResetAssert = 0x80000000;
constexpr ULONG kControlResetRelease = 0x80FFFFFF;
constexpr ULONG kControlRun = 0x13;
constexpr ULONG kControlRunning = 1u << 0;
constexpr ULONG kControlInterruptPending = 1u << 2;
constexpr ULONG kControlDmaBusy = 1u << 3;     // a transfer is still in flight
constexpr ULONG kControlIdleRequest = 0x10;    // asks the engine to finish its transfers and go idle

// What every read of a board that no longer answers returns.
constexpr ULONG kAllOnes = 0xFFFFFFFF;

}  // namespace forms::reg
