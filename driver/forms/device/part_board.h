// A board that lands each frame of a video channel in two parts in the channel's own DMA block, the second right
// behind the first, as the part-delivery forms and the DMA blocks see it: its identification at each start, where the
// parts land, whether the board still reports an input geometry, and the programming of the first part's length.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/board_registers.h"
#include "driver/forms/device/channel_format.h"
#include "driver/forms/device/client_slots.h"

namespace forms {

// The family's Device derives from this form (through the board form of its delivery), from a delivery form that
// keeps m_FrameSplit and from the other device forms (CaptureDevice: m_pbyVideoBuffer, the register access). `Desc`
// gives the geometry every start cuts the frames at (kStartWidth x kStartHeight); the Device gives SetFrameSplit(ch,
// w, h) and SetChannelCounts(): its block size, channel counts and what its hardware version adds.
template <VideoSlotPlan Desc, class Device>
struct PartBoard {
  // REG_HW_VERSION bits 24-25: the board's index among boards of its model.
  static constexpr ULONG BoardIndexOf(ULONG version) { return (version >> 24) & 0x3; }

  // The start's identification: versions, board index and transport, the engine idled, then every channel cut at
  // the start geometry with its stored geometry forgotten, so that the first poll takes the input again and cuts its
  // frames at its own split (an input unchanged across a stop and start included).
  LONG GetHardWare() {
    Device& device = self();
    const ULONG version = device.ReadRegister(reg::kHwVersion);  // all ones when the read fails
    device.HW_VER = reg::HwVersionOf(version);
    device.m_nBoardIndex = BoardIndexOf(version);
    device.m_nTransport = reg::TransportOf(version);

    device.RequestEngineIdle();

    for (ULONG ch = 0; ch < Desc::kMaxVideoChannels; ++ch) {
      device.SetFrameSplit(ch, Desc::kStartWidth, Desc::kStartHeight);
      ForgetStoredInput(device.m_bNoSignal[ch], device.m_ChannelFormat[ch]);
    }
    device.m_nDmaBlocks = Desc::kDmaBlocks;
    const ULONG versionV = device.ReadRegister(reg::kVersionV);
    device.SetChannelCounts();
    DbgPrint("[ZR]GetHardWare HW_VER=%d YUV=%d-V[%d] \n", device.HW_VER, device.m_nTransport, versionV);
    return 0;
  }

  // Block ch holds channel ch's parts, the first one at its start.
  PUCHAR FrameBlock(ULONG ch) { return self().m_pbyVideoBuffer[ch]; }
  ULONG PartLengthOfBlock(ULONG i) { return LoadShared(self().m_FrameSplit[i].FirstLength); }

  // A lost board reads all ones: no match.
  bool BoardReportsGeometry(ULONG ch, ULONG width, ULONG height, ULONG interlaced) {
    Device& device = self();
    const ULONG status = device.ReadRegister(reg::kInputStatus);
    const ULONG size = device.ReadRegister(reg::InputSize(ch));
    const ULONG reportedInterlaced = (status & reg::InputInterlacedBit(ch)) != 0 ? 1 : 0;
    return (size & 0xFFFF) == width && size >> 16 == height && reportedInterlaced == interlaced;
  }

  // The board takes the length in units of 16 bytes.
  void ProgramPartLength(ULONG ch, ULONG firstLength) { self().WriteRegister(reg::PartLength(ch), firstLength / 16); }

 private:
  Device& self() { return static_cast<Device&>(*this); }
};

}  // namespace forms
