// The interrupt routine of a board whose video frames land in two DMA parts: which status bits it takes, the latch
// of each landed part and audio half for its DPC, and the acknowledge of every bit read.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/board_registers.h"
#include "driver/forms/device/client_slots.h"

namespace forms {

// REG_INT_STATUS of such a board: bit ch a part of video channel ch, bit 8 + a a half of embedded-audio channel a,
// bit 12 a half of the line-in.
constexpr ULONG PartVideoStatusBit(ULONG channel) { return 1u << channel; }
constexpr ULONG PartAudioStatusBit(ULONG channel) { return 1u << (8 + channel); }
constexpr ULONG kPartLineInStatusBit = 1u << 12;

// The routine's body, for the family's InterruptService over its Device (the routine's context). The board raised
// the interrupt unless REG_CONTROL reads all ones or shows none pending. Video channel 0 is always taken, channel
// ch > 0 while ch < m_nVideoChannels; embedded-audio channel a while a < `audioChannels` (how many the family's
// model carries, read by the caller; none on a board without audio channels); the line-in while m_nLineIn > 0. A taken part goes to the Device's
// LatchVideoPart(ch), its delivery form's latch, which leaves alone a channel whose copy runs; a taken audio half to
// LatchAudioHalf(a, its half status register). There is no test of a stop in progress: the routine also runs while
// the board is stopped, and what it queues then finds the hardware no longer initialised. Every bit read is
// acknowledged, taken or not (see AcknowledgeInterrupt).
template <class Desc, class Device>
BOOLEAN TakePartInterrupt(Device& device, ULONG audioChannels) {
  ULONG status;
  if (!device.TakeInterruptStatus(&status)) return FALSE;

  const ULONG videoChannels = LoadShared(device.m_nVideoChannels);
  for (ULONG ch = 0; ch < Desc::kMaxVideoChannels; ++ch) {
    if ((status & PartVideoStatusBit(ch)) == 0 || (ch != 0 && ch >= videoChannels)) continue;
    device.LatchVideoPart(ch);
  }
  if constexpr (HasAudioChannels<Desc>()) {
    for (ULONG a = 0; a < audioChannels && a < Desc::kAudioChannels; ++a) {
      if ((status & PartAudioStatusBit(a)) != 0) device.LatchAudioHalf(a, reg::AudioHalfStatus(a));
    }
    if (LoadShared(device.m_nLineIn) > 0 && (status & kPartLineInStatusBit) != 0)
      device.LatchAudioHalf(Desc::kLineInIndex, reg::AudioHalfStatus(Desc::kLineInIndex));
  }
  device.AcknowledgeInterrupt(status);
  return TRUE;
}

}  // namespace forms
