// Identifying a family-3 board: version, board index and transport, the channel counts of its model, what its
// hardware version adds, and the split and stored geometry every start begins from.
#include "driver/common/shared_word.h"
#include "driver/families/f3/device/board_model.h"
#include "driver/families/f3/device/device.h"
#include "driver/families/f3/device/registers.h"
#include "driver/families/f3/device/start_split.h"

namespace family3 {
LONG Device::GetHardWare() {
  const ULONG version = ReadRegister(forms::reg::kHwVersion);  // all ones when the read fails
  HW_VER = reg::HwVersionOf(version);
  m_nBoardIndex = reg::BoardIndexOf(version);
  m_nTransport = reg::TransportOf(version);

  RequestEngineIdle();

  // Every start cuts the frames at 720 x 480, so the stored geometry goes back to what Add left too: the first poll
  // then takes the input again and cuts its frames at its own split, an input unchanged across a stop and start
  // included.
  for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) {
    SetFrameSplit(ch, kStartWidth, kStartHeight);
    forms::ForgetStoredInput(m_ChannelFormat[ch]);
  }
  m_nDmaBlocks = Description::kDmaBlocks;
  const ULONG versionV = ReadRegister(forms::reg::kVersionV);
  SetChannelCounts();
  DbgPrint("[ZR]GetHardWare HW_VER=%d YUV=%d-V[%d] \n", HW_VER, m_nTransport, versionV);
  return 0;
}

void Device::SetChannelCounts() {
  m_nDmaBlockSize = Description::kDmaBlockSize;
  const ChannelCounts counts = ChannelCountsOf(m_wDeviceId);
  // The interrupt is connected before the board is identified: its routine reads the counts meanwhile.
  StoreShared(m_nVideoChannels, counts.videoChannels);
  StoreShared(m_bHasAudio, counts.hasAudio);
  const VersionFeatures features = VersionFeaturesOf(HW_VER);
  m_bExtendedStatus = features.extendedStatus;
  if (features.writesFrameCapacity) {
    m_bHwProcAmp = features.hwProcAmp;
    WriteRegister(forms::reg::kFrameCapacity, kFrameCapacityUnits);  // skipped on a lost or unmapped board
  }
}

}  // namespace family3
