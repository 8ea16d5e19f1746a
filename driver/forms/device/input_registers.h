// The registers of a board's inputs and of the output format its scaler makes, at the offsets every family's board
// shares (BAR 0, 32-bit registers by byte offset).
#pragma once

#include "driver/common/kernel.h"

namespace forms::reg {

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

}  // namespace forms::reg
