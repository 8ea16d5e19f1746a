// What identifying a family-4 board adds to the part board's: its block size and counts, and what its hardware
// version adds.
#include "driver/common/shared_word.h"
#include "driver/families/f4/device/board_model.h"
#include "driver/families/f4/device/device.h"
#include "driver/families/f4/device/registers.h"

namespace family4 {

void Device::SetChannelCounts() {
  m_nDmaBlockSize = Description::kDmaBlockSize;
  // The interrupt is connected before the board is identified: its routine reads the counts meanwhile.
  StoreShared(m_nVideoChannels, kVideoChannels);
  StoreShared(m_nLineIn, 0);
  const VersionFeatures features = VersionFeaturesOf(HW_VER);
  m_bExtendedStatus = features.extendedStatus;
  m_bHwProcAmp = features.hwProcAmp;
  if (features.writesFrameCapacity)
    WriteRegister(forms::reg::kFrameCapacity, kFrameCapacityUnits);  // skipped on a lost or unmapped board
}

}  // namespace family4
