// What identifying a family-6 board adds to the part board's: its area size and channel counts, and what its
// hardware version adds.
#include "driver/common/shared_word.h"
#include "driver/families/f6/device/board_model.h"
#include "driver/families/f6/device/device.h"

namespace family6 {

void Device::SetChannelCounts() {
  m_nDmaBlockSize = Description::kDmaBlockSize;
  // The interrupt is connected before the board is identified: its routine reads the count meanwhile.
  StoreShared(m_nVideoChannels, kMaxVideoChannels);
  StoreShared(m_nLineIn, 0);
  const VersionFeatures features = VersionFeaturesOf(HW_VER);
  m_bExtendedStatus = features.extendedStatus;
  m_bHwProcAmp = features.hwProcAmp;
  if (features.extendedStatus)
    WriteRegister(forms::reg::kFrameCapacity, kFrameCapacityUnits);  // skipped on a lost or unmapped board
}

}  // namespace family6
