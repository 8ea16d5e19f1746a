// Register offsets and bits every simulated board family decodes alike (the driver keeps its own copy); a family's
// registers.h adds its differences.
#pragma once

#include <cstdint>

namespace sim::reg {

// The map has room for eight video channels and eight audio indices; a board decodes as many of each per-channel
// bank as it has (RegisterFileSetup).
inline constexpr unsigned kMaxChannels = 8;

// On a board with four channel banks, audio index a = 0 to 3 is the embedded audio of video input a and index 4 is
// the line-in: its address, half-status and status-bit positions continue the audio channels' (0x4070, 0x40B0,
// bit 12). A board with eight has no line-in: index 4 there is the embedded audio of input 4.
inline constexpr unsigned kLineIn = 4;

inline constexpr uint32_t kIntEnable = 0x134;
inline constexpr uint32_t kLinkStatus = 0x144;
constexpr uint32_t WindowHigh(unsigned k) { return 0x208 + 8 * k; }
constexpr uint32_t WindowLow(unsigned k) { return 0x20C + 8 * k; }
inline constexpr uint32_t kControl = 0x4000;
inline constexpr uint32_t kIntStatus = 0x4004;
inline constexpr uint32_t kVideoEnable = 0x4008;
inline constexpr uint32_t kAudioEnable = 0x400C;
inline constexpr uint32_t kVersionV = 0x4010;
inline constexpr uint32_t kInputStatus = 0x4014;
inline constexpr uint32_t kLinkConfig = 0x4018;
inline constexpr uint32_t kHdcpStatus = 0x4020;
inline constexpr uint32_t kFrameCapacity = 0x4024;
constexpr uint32_t VideoDmaAddr(unsigned ch) { return 0x4040 + 4 * ch; }
constexpr uint32_t AudioDmaAddr(unsigned a) { return 0x4060 + 4 * a; }  // a = 4: the line-in's, 0x4070
constexpr uint32_t VideoPartStatus(unsigned ch) { return 0x4080 + 4 * ch; }
constexpr uint32_t AudioHalfStatus(unsigned a) { return 0x40A0 + 4 * a; }  // a = 4: the line-in's, 0x40B0
constexpr uint32_t PartLength(unsigned ch) { return 0x40C8 + 4 * ch; }
inline constexpr uint32_t kHwVersion = 0x4160;
constexpr uint32_t InputSize(unsigned ch) { return 0x4168 + 8 * ch; }
constexpr uint32_t ProcAmp(unsigned ch) { return 0x416C + 8 * ch; }
constexpr uint32_t InputRate(unsigned ch) { return 0x41B8 + 4 * ch; }
constexpr uint32_t OutputSize(unsigned ch) { return 0x41E0 + 4 * ch; }
constexpr uint32_t OutputRate(unsigned ch) { return 0x4208 + 4 * ch; }

// REG_CONTROL reads: only the bits below, so a board that answers never reads all ones there.
inline constexpr uint32_t kControlRunning = 1u << 0;
inline constexpr uint32_t kControlInterruptPending = 1u << 2;
inline constexpr uint32_t kControlDmaBusy = 1u << 3;
// REG_CONTROL writes: bit 31 with low bits 0 asserts reset and with any low bit releases it; otherwise bit 0 runs,
// bit 4 alone requests idle and anything else stops.
inline constexpr uint32_t kControlReset = 1u << 31;
inline constexpr uint32_t kControlResetLowBits = 0x00FFFFFF;
inline constexpr uint32_t kControlRun = 1u << 0;
inline constexpr uint32_t kControlIdleRequest = 1u << 4;

// REG_INT_STATUS holds 24 status bits and REG_INT_ENABLE 18 enable bits; a status bit is pending (it holds the
// line asserted) while it is set and enabled, until it is written back. The engine raises bit ch for a frame part
// of video channel ch and bit 8 + a for an audio half of audio index a (bit 12 index 4); other bits have no source
// but exist, so a test can raise them.
inline constexpr uint32_t kIntStatusBits = 0xFFFFFF;
inline constexpr uint32_t kIntEnableBits = 0x3FFFF;

// REG_INT_STATUS bits.
constexpr uint32_t VideoStatusBit(unsigned ch) { return 1u << ch; }
constexpr uint32_t AudioStatusBit(unsigned a) { return 1u << (8 + a); }

// REG_AUDIO_HALF_STATUS: bit 0 set after the first 4096 bytes were written.
inline constexpr uint32_t kHalfFirst = 1u << 0;

// REG_INPUT_STATUS.
constexpr uint32_t InputPresentBit(unsigned ch) { return 1u << ch; }
constexpr uint32_t InputInterlacedBit(unsigned ch) { return 1u << (8 + ch); }

// REG_LINK_STATUS: bit 0 the 5 GT/s link, bits 1-2 the width code (x1, x2, x4, x8).
inline constexpr uint32_t kLinkFast = 1u << 0;
inline constexpr unsigned kLinkWidthShift = 1;

// REG_HW_VERSION fields (the board index's width is the family's).
inline constexpr unsigned kHwVerShift = 8;
inline constexpr unsigned kHwMinorShift = 16;
inline constexpr unsigned kBoardIndexShift = 24;
inline constexpr unsigned kTransportShift = 28;

// Audio areas: two halves of 4096 bytes at +0 and +0x1000.
inline constexpr uint32_t kAudioHalfBytes = 4096;
inline constexpr uint32_t kAudioHalfStride = 0x1000;
inline constexpr uint32_t kAudioFramesPerHalf = 1024;

// REG_VIDEO_PART_STATUS bit 0: the part that landed is a frame's first (a family may latch more bits).
inline constexpr uint32_t kPartFirst = 1u << 0;

// REG_PART_LENGTH and REG_FRAME_CAPACITY count units of 16 bytes.
inline constexpr uint32_t kLengthUnit = 16;

}  // namespace sim::reg
