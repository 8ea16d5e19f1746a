// Identifying the board: firmware version, board index, frame transport, channel counts and optional registers.
#include "driver/common/pci_ids.h"
#include "driver/common/shared_word.h"
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/device/registers.h"

namespace family1 {
namespace {

// Reads the version register for the board's hardware version, transport and index, then puts the
// device side back to its starting state: engine idle requested, frame cuts at their initial size,
// stored input forgotten. The channel counts come from the PCI device ID, not from a register. The
// version must be decoded before the counts are set, because the optional registers chosen there
// depend on it.
struct ChannelCounts {
  ULONG video;
  ULONG lineIn;
};

ChannelCounts CountsForDevice(USHORT deviceId) {
  using namespace pci_ids::family1;
  switch (deviceId) {
    case kDual:
    case kDualB: return {2, 0};
    case kQuadLineIn:
    case kQuadLineInB:
    case kQuadLineInC: return {4, 1};
    case kSingle: return {1, 0};
    case kSingleLineIn: return {1, 1};
    case kDualLineIn: return {2, 1};
    // An ID not listed above counts as four video inputs without a line-in.
    default: return {4, 0};
  }
}

}  // namespace

LONG Device::GetHardWare() {
  ULONG version = ReadRegister(reg::kHwVersion);
  m_bReferenceNv12 = 0;
  m_nHwMinor = static_cast<UCHAR>(forms::reg::MinorVersionOf(version));
  HW_VER = forms::reg::HwVersionOf(version);
  m_nTransport = forms::reg::TransportOf(version);

  if (HW_VER == 123 && m_nHwMinor == 1) {
    ULONG config = ReadRegister(reg::kLinkConfig);
    ULONG link = ReadRegister(reg::kLinkStatus);
    // All ones from either register is taken as no answer, and the transport from the first read
    // stands.
    if (config != reg::kAllOnes && link != reg::kAllOnes && (config & reg::kLinkConfigAutoTransport) != 0) {
      const bool fastLink = (link & 1) != 0;
      // Only the low seven bits are kept: a config of 0x10005 is written as 0x05 on a fast link
      // and as 0x85 on a slow one. The version is read again because the transport is decoded from
      // it.
      WriteRegister(reg::kLinkConfig, (config & 0x7F) | (fastLink ? 0 : reg::kLinkConfigSlowLink));
      version = ReadRegister(reg::kHwVersion);
      m_nTransport = forms::reg::TransportOf(version);
      m_bReferenceNv12 = m_nTransport == 1 ? 1 : 0;
      DbgPrint("[ZR] HW=123.1 selection=%s Link=%s transport=%s\n", "auto", fastLink ? "5GT/s" : "2.5GT/s",
               m_nTransport == 1 ? "12bpp reference NV12" : "16bpp YUY2");
    }
  }
  m_nBoardIndex = (version >> 24) & 3;

  RequestEngineIdle();

  // Every start cuts the frames at 1920 x 1080; the stored input goes back with the split.
  for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) {
    SetFrameSplit(ch, forms::kInitialInputWidth, forms::kInitialInputHeight);
    forms::ForgetStoredInput(m_bNoSignal[ch], m_ChannelFormat[ch]);
  }
  m_nDmaBlocks = kDmaBlocks;
  ULONG versionV = ReadRegister(reg::kVersionV);
  SetChannelCounts();
  DbgPrint("[ZR]GetHardWare HW_VER=%d YUV=%d-V[%d] \n", HW_VER, m_nTransport, versionV);
  return 0;
}

void Device::SetChannelCounts() {
  ChannelCounts counts = CountsForDevice(m_wDeviceId);
  // The interrupt is connected before the board is identified: its routine reads the counts meanwhile.
  StoreShared(m_nVideoChannels, counts.video);
  StoreShared(m_nLineIn, counts.lineIn);
  m_nDmaBlockSize = kDmaBlockSize;
  if (HW_VER > 121) {
    // Version 122 gives 0 and 123 gives 1; at 121 or below the field keeps its value.
    m_bHwProcAmp = HW_VER > 122 ? 1 : 0;
    const bool singleWithoutLineInAt122 = m_wDeviceId == pci_ids::family1::kSingle && HW_VER == 122;
    if (singleWithoutLineInAt122) {
      m_bExtendedStatus = 0;
    } else {
      m_bExtendedStatus = 1;
      WriteRegister(reg::kFrameCapacity, reg::kFrameCapacityUnits);
    }
  } else {
    m_bExtendedStatus = 0;
  }
}

}  // namespace family1
