// Board family 1's register map (BAR 0, 32-bit registers by byte offset) and the values the driver writes; the
// registers every family has at the same offsets come from the shared map.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/device/board_registers.h"

namespace family1::reg {

// The registers and values the shared device forms use, under the names family 1's code knows them by.
using forms::reg::AudioDmaAddr;
using forms::reg::InputSize;
using forms::reg::kAllOnes;
using forms::reg::kAudioEnable;
using forms::reg::kControl;
using forms::reg::kControlDmaBusy;
using forms::reg::kControlIdleRequest;
using forms::reg::kControlInterruptPending;
using forms::reg::kControlResetAssert;
using forms::reg::kControlResetRelease;
using forms::reg::kControlRun;
using forms::reg::kControlRunning;
using forms::reg::kControlStop;
using forms::reg::kFrameCapacity;
using forms::reg::kHdcpStatus;
using forms::reg::kHwVersion;
using forms::reg::kInputStatus;
using forms::reg::kIntEnable;
using forms::reg::kIntStatus;
using forms::reg::kIntStatusAckMask;
using forms::reg::kLineInDmaAddr;
using forms::reg::kLinkStatus;
using forms::reg::kVersionV;
using forms::reg::kVideoEnable;
using forms::reg::PartLength;
using forms::reg::PhyAddrHigh;
using forms::reg::PhyAddrLow;
using forms::reg::VideoDmaAddr;

constexpr ULONG kLinkConfig = 0x4018;
// REG_VIDEO_PART_STATUS: bits 1-16 the frame's sequence number.
constexpr ULONG kPartSequenceMask = 0xFFFF;
// Audio channels 0 to 3 at REG_AUDIO_HALF_STATUS a; the line-in (audio index 4) lands on 0x40B0.
using forms::reg::AudioHalfStatus;

constexpr ULONG kLineInStatusBit = 1u << 12;

// REG_INT_ENABLE for a board with `videoChannels` inputs (channel 0 always) and `lineIn` line inputs: a frame part of
// each video channel (bit ch), an audio half of each input's embedded audio (bit 8 + ch) and of the line-in (bit 12).
// Bits of channels the board does not have, and the unused ones, stay masked: on a level-sensitive line a status
// bit nobody takes would hold the line asserted.
constexpr ULONG InterruptEnableMask(ULONG videoChannels, ULONG lineIn) {
  const ULONG channels = videoChannels == 0 ? 1 : (videoChannels > 4 ? 4 : videoChannels);
  const ULONG perChannel = (1u << channels) - 1;
  return perChannel | perChannel << 8 | (lineIn > 0 ? kLineInStatusBit : 0);
}
constexpr ULONG kLinkConfigAutoTransport = 1u << 16;
constexpr ULONG kLinkConfigSlowLink = 1u << 7;

// The largest accepted frame (1920 x 1200 x 2 bytes) in the board's units of 16 bytes.
constexpr ULONG kFrameCapacityUnits = 4608000 / 16;

}  // namespace family1::reg
