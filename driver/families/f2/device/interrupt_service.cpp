// Family 2's interrupt routine: the video half-frame, the embedded audio and the line-in, each latched
// for its DPC unless a copy of that channel runs now.
#include "driver/common/shared_word.h"
#include "driver/families/f2/device/device.h"
#include "driver/families/f2/device/registers.h"

namespace family2 {
namespace {

void LatchAudioHalf(Device* device, ULONG a, ULONG halfStatusRegister) {
  if (LoadShared(device->m_bAudioCopying[a])) return;
  StoreShared(device->m_nLatchedAudioHalf[a], static_cast<LONG>(device->ReadRegister(halfStatusRegister) & 1));
  KeInsertQueueDpc(&device->m_AudioDpc[a], reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(a)), device);
}

}  // namespace

// A lost board reads all ones from REG_CONTROL, so the routine declines without a check of its own. A status read of
// all ones (the board vanished between the two reads) counts as every bit set.
BOOLEAN InterruptService(PKINTERRUPT interrupt, PVOID context) {
  auto* device = static_cast<Device*>(context);
  const ULONG control = device->ReadRegister(forms::reg::kControl);
  if (control == forms::reg::kAllOnes || (control & forms::reg::kControlInterruptPending) == 0) return FALSE;

  const ULONG status = device->ReadRegister(forms::reg::kIntStatus);
  if ((status & reg::kVideoStatusBit) != 0) {
    if (!LoadShared(device->m_bVideoCopying[0])) {
      const ULONG half = device->ReadRegister(reg::kVideoPartStatus) & reg::kFirstHalf;
      // A half still latched was never delivered (its work item has not run yet): the halves on either side of it
      // belong to different frames, so the pairing starts again.
      if (InterlockedExchange(&device->m_nLatchedPart[0], static_cast<LONG>(half)) != Device::kNoHalfLatched)
        StoreShared(device->m_bResync[0], 1);
      KeInsertQueueDpc(&device->m_VideoDpc[0], reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(0)), device);
    } else {
      // The half that landed during the copy is dropped: the next delivery must not join a half of this frame, or
      // of the next, to the first half it holds.
      StoreShared(device->m_bResync[0], 1);
    }
  }
  if ((status & reg::kAudioStatusBit) != 0) LatchAudioHalf(device, 0, reg::kAudioHalfStatus);
  if (LoadShared(device->m_nLineIn) > 0 && (status & reg::kLineInStatusBit) != 0)
    LatchAudioHalf(device, kLineInIndex, reg::kLineInHalfStatus);
  // Every bit read is acknowledged, taken or not: a status bit left set would hold a level-sensitive line asserted
  // and call this routine again at once, for ever. A lost board takes no writes.
  device->WriteRegister(forms::reg::kIntStatus, status & forms::reg::kIntStatusAckMask);
  return TRUE;
}

}  // namespace family2
