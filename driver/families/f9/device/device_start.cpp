// Board family 9's start: the shared start sequence with the control interface enabled once the board is identified,
// and identification's and the engine's family values.
#include "driver/common/pci_ids.h"
#include "driver/common/shared_word.h"
#include "driver/families/f9/device/device.h"
#include "driver/families/f9/device/registers.h"

namespace family9 {

// The life cycle gives back what a failed start took; the interface, enabled before the DMA memory is taken, goes
// with it rather than stay published for a board that is not running.
NTSTATUS Device::StartDevice(PIRP irp) {
  const NTSTATUS status = forms::DeviceResources<Device, InterruptService>::StartDevice(irp);
  if (!NT_SUCCESS(status)) DisableControlInterface();
  return status;
}

void Device::OnBoardIdentified() { EnableControlInterface(m_pKsDevice->PhysicalDeviceObject); }

// The two-input model has two video inputs, every other four; no model has audio, and none applies the picture
// controls in place of the frame fill: the board is given them and the fill applies them too. Four blocks on either
// model.
void Device::SetChannelCounts() {
  m_nDmaBlockSize = Description::kDmaBlockSize;
  // The interrupt is connected before the board is identified: its routine reads the count meanwhile.
  StoreShared(m_nVideoChannels, m_wDeviceId == pci_ids::family9::kDual ? ULONG{2} : kMaxVideoChannels);
  StoreShared(m_nLineIn, 0);
  m_bExtendedStatus = 0;
  m_bHwProcAmp = 0;
}

ULONG Device::InterruptEnableMask() const { return reg::kInterruptEnableAll; }

}  // namespace family9
