// Identifying a family-2 board: versions, board index and transport, the channel counts of its model, the registers
// its hardware version has, and the geometry every start begins from.
#include "driver/common/pci_ids.h"
#include "driver/common/shared_word.h"
#include "driver/families/f2/device/device.h"
#include "driver/families/f2/device/registers.h"

namespace family2 {
namespace {

constexpr ULONG kStartWidth = 1920;
constexpr ULONG kStartHeight = 1080;

}  // namespace

LONG Device::GetHardWare() {
  const ULONG version = ReadRegister(forms::reg::kHwVersion);
  HW_VER = reg::HwVersionOf(version);
  m_nHwMinor = static_cast<UCHAR>(reg::MinorVersionOf(version));
  m_nBoardIndex = reg::BoardIndexOf(version);
  m_nTransport = reg::TransportOf(version);

  RequestEngineIdle();

  // Every start begins at 1920 x 1080 with the segments cut for it; the first poll takes any other input, so an
  // input unchanged across a stop and start gets its segments again from the same stored geometry.
  for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) {
    FrameSegments(ch, kStartWidth, kStartHeight);  // only channel 0 has segments
    forms::ForgetStoredInput(m_bNoSignal[ch], m_ChannelFormat[ch]);
  }
  m_nDmaBlocks = kDmaBlocks;
  const ULONG versionV = ReadRegister(forms::reg::kVersionV);
  m_nDmaBlockSize = Description::kDmaBlockSize;

  // The interrupt is connected before the board is identified: its routine reads the counts meanwhile.
  StoreShared(m_nVideoChannels, 1);
  StoreShared(m_nLineIn, m_wDeviceId == pci_ids::family2::kLineIn ? 1 : 0);
  if (HW_VER < reg::kExtendedStatusVersion) {
    m_bExtendedStatus = 0;
  } else {
    m_bExtendedStatus = 1;
    m_bHwProcAmp = HW_VER > reg::kExtendedStatusVersion ? 1 : 0;
    WriteRegister(forms::reg::kFrameCapacity, reg::kFrameCapacityUnits);
  }
  DbgPrint("[ZR]GetHardWare HW_VER=%d YUV=%d-V[%d] \n", HW_VER, m_nTransport, versionV);
  return 0;
}

}  // namespace family2
