// Family 3's interrupt routine: each video channel's frame part, latched with its sequence number for
// the channel's DPC unless a copy of that channel runs now, and the one-input model's embedded audio.
#include "driver/common/shared_word.h"
#include "driver/families/f3/device/device.h"
#include "driver/families/f3/device/registers.h"

namespace family3 {
namespace {

void LatchVideoPart(Device* device, ULONG ch) {
  if (LoadShared(device->m_bVideoCopying[ch])) {
    // The part that landed during the copy is dropped, and delivery restarts at the next first part.
    device->ForgetFirstPart(ch);
    StoreShared(device->m_bResync[ch], 1);
    return;
  }
  const ULONG part = device->ReadRegister(reg::VideoPartStatus(ch));
  StoreShared(device->m_nLatchedPart[ch], static_cast<LONG>(part & reg::kPartFirst));
  StoreShared(device->m_nLatchedSequence[ch],
              static_cast<LONG>((part >> reg::kPartSequenceShift) & reg::kPartSequenceMask));
  KeInsertQueueDpc(&device->m_VideoDpc[ch], reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(ch)), device);
}

}  // namespace

// There is no test of a stop in progress: the routine also runs while the board is stopped, and what it queues then
// finds the hardware no longer initialised. A lost board reads all ones from REG_CONTROL, so the routine declines
// without a check of its own; a status read of all ones (the board vanished between the two reads) counts as every
// bit set.
BOOLEAN InterruptService(PKINTERRUPT interrupt, PVOID context) {
  auto* device = static_cast<Device*>(context);
  const ULONG control = device->ReadRegister(forms::reg::kControl);
  if (control == forms::reg::kAllOnes || (control & forms::reg::kControlInterruptPending) == 0) return FALSE;

  const ULONG status = device->ReadRegister(forms::reg::kIntStatus);
  const ULONG videoChannels = LoadShared(device->m_nVideoChannels);
  for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) {
    if ((status & reg::VideoStatusBit(ch)) == 0 || (ch != 0 && ch >= videoChannels)) continue;
    LatchVideoPart(device, ch);
  }
  if (LoadShared(device->m_bHasAudio) > 0 && (status & reg::kAudioStatusBit) != 0 &&
      !LoadShared(device->m_bAudioCopying[0])) {
    StoreShared(device->m_nLatchedAudioHalf[0],
                static_cast<LONG>(device->ReadRegister(reg::kAudioHalfStatus) & 1));
    KeInsertQueueDpc(&device->m_AudioDpc[0], reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(0)), device);
  }
  // Every bit read is acknowledged, taken or not: a status bit left set would hold a level-sensitive line asserted
  // and call this routine again at once, for ever. A lost board takes no writes.
  device->WriteRegister(forms::reg::kIntStatus, status & forms::reg::kIntStatusAckMask);
  return TRUE;
}

}  // namespace family3
