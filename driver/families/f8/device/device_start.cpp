// Board family 8's start: the work-item queue opened again, the shared start sequence, and identification's and the
// engine's family values.
#include "driver/common/shared_word.h"
#include "driver/families/f8/device/device.h"
#include "driver/families/f8/device/registers.h"

namespace family8 {

NTSTATUS Device::StartDevice(PIRP irp) {
  InterlockedExchange(&m_bStopping, 0);
  return forms::DeviceResources<Device, InterruptService>::StartDevice(irp);
}

// Every model has eight video inputs and no audio. No version applies the picture controls in place of the frame
// fill: the board is given them and the fill applies them too.
void Device::SetChannelCounts() {
  m_nDmaBlockSize = Description::kDmaBlockSize;
  // The interrupt is connected before the board is identified: its routine reads the count meanwhile.
  StoreShared(m_nVideoChannels, kMaxVideoChannels);
  StoreShared(m_nLineIn, 0);
  m_bExtendedStatus = 0;
  m_bHwProcAmp = 0;
}

ULONG Device::InterruptEnableMask() const { return reg::kInterruptEnableAll; }

}  // namespace family8
