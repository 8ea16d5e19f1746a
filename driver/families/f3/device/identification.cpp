// What identifying a family-3 board adds to the part board's: the channel counts of its model and what its hardware
// version adds.
#include "driver/common/shared_word.h"
#include "driver/families/f3/device/board_model.h"
#include "driver/families/f3/device/device.h"
#include "driver/families/f3/device/registers.h"

namespace family3 {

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
