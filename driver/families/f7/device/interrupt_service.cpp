// The family-7 interrupt routine and the video channels' DPCs it queues.
#include "driver/families/f7/device/device.h"

namespace family7 {

// Each video bit latches the part that landed and queues its channel's DPC, unless that channel's DPC is copying
// now: that part is acknowledged and dropped. Every bit read is acknowledged, the ones the driver serves or not, so
// that no bit holds a level-triggered line; an interrupt with no bit set is not the board's.
BOOLEAN InterruptService(PKINTERRUPT, PVOID context) {
  auto* device = static_cast<Device*>(context);
  if (device->m_wDeviceId != pci_ids::family7::kOctaLegacy) return FALSE;
  const ULONG control = device->ReadRegister(reg::kControl);
  if (control == reg::kAllOnes || (control & reg::kControlInterruptPending) == 0) return FALSE;
  const ULONG status = device->ReadRegister(reg::kIntStatus) & reg::kIntStatusAckMask;
  if (status == 0) return FALSE;
  for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) {
    if ((status & (1u << ch)) == 0 || LoadShared(device->m_bVideoCopying[ch])) continue;
    StoreShared(device->m_nLatchedPart[ch],
                static_cast<LONG>(device->ReadRegister(reg::VideoPartStatus(ch)) & reg::kFirstPartLanded));
    KeInsertQueueDpc(&device->m_VideoDpc[ch], reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(ch)), device);
  }
  device->WriteRegister(reg::kIntStatus, status);
  return TRUE;
}

void Device::VideoDpc(PKDPC, PVOID, PVOID channel, PVOID device) {
  static_cast<Device*>(device)->ProcessVideoInterrupt(static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(channel)));
}

}  // namespace family7
