// The interrupt routine, the per-channel DPCs and the video work items that hand landed parts to the delivery.
#include "driver/common/shared_word.h"
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/device/registers.h"

namespace family1 {

BOOLEAN InterruptService(PKINTERRUPT interrupt, PVOID context) {
  auto* device = static_cast<Device*>(context);
  if (LoadShared(device->m_bStopping) || device->IsLost()) return FALSE;
  const ULONG control = device->ReadRegister(reg::kControl);
  if (control == reg::kAllOnes || (control & reg::kControlInterruptPending) == 0) return FALSE;

  const ULONG status = device->ReadRegister(reg::kIntStatus);
  const ULONG videoChannels = LoadShared(device->m_nVideoChannels);
  const ULONG lineIn = LoadShared(device->m_nLineIn);
  for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) {
    if ((status & (1u << ch)) == 0 || (ch != 0 && ch >= videoChannels)) continue;
    if (!LoadShared(device->m_bVideoCopying[ch])) {
      const ULONG part = device->ReadRegister(reg::VideoPartStatus(ch));
      StoreShared(device->m_nLatchedPart[ch], static_cast<LONG>(part & reg::kPartFirst));
      StoreShared(device->m_nLatchedSequence[ch], static_cast<LONG>((part >> reg::kPartSequenceShift) & reg::kPartSequenceMask));
      KeInsertQueueDpc(&device->m_VideoDpc[ch], reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(ch)), device);
    } else {
      // A copy of this channel runs now: the part that landed meanwhile is dropped and delivery restarts at the
      // next first part.
      device->ForgetFirstPart(ch);
      StoreShared(device->m_bResync[ch], 1);
    }
  }
  for (ULONG a = 0; a < kAudioChannels; ++a) {
    const bool present = a == kLineInIndex ? lineIn > 0 : (a == 0 || a < videoChannels);
    const ULONG bit = a == kLineInIndex ? reg::kLineInStatusBit : (1u << (8 + a));
    if (!present || (status & bit) == 0) continue;
    if (!LoadShared(device->m_bAudioCopying[a])) {
      StoreShared(device->m_nLatchedAudioHalf[a], static_cast<LONG>(device->ReadRegister(reg::AudioHalfStatus(a)) & 1));
      KeInsertQueueDpc(&device->m_AudioDpc[a], reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(a)), device);
    }
  }
  // Every bit read is acknowledged, taken or not: a status bit left set would hold a level-sensitive line asserted
  // and call this routine again at once, for ever.
  device->WriteRegister(reg::kIntStatus, status & reg::kIntStatusAckMask);
  return TRUE;
}

void VideoDpc(PKDPC dpc, PVOID context, PVOID channel, PVOID deviceArgument) {
  auto* device = static_cast<Device*>(deviceArgument);
  const ULONG ch = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(channel));
  if (InterlockedCompareExchange(&device->m_bWorkQueued[ch], 1, 0) != 0) return;  // one work item in flight
  if (!ExAcquireRundownProtection(&device->m_RundownRef)) {
    InterlockedExchange(&device->m_bWorkQueued[ch], 0);
    return;
  }
  ExQueueWorkItem(&device->m_WorkItem[ch], DelayedWorkQueue);
}

void VideoWorkItem(PVOID context) {
  auto* work = static_cast<ChannelWorkContext*>(context);
  Device* device = work->Owner;
  const ULONG ch = work->Channel;
  InterlockedExchange(&device->m_bWorkQueued[ch], 0);
  if (!LoadShared(device->m_bStopping) && !device->IsLost()) {
    if (InterlockedExchange(&device->m_bWorkBusy[ch], 1) == 0) {
      device->ProcessVideoInterrupt(ch);
      InterlockedExchange(&device->m_bWorkBusy[ch], 0);
    }
  }
  ExReleaseRundownProtection(&device->m_RundownRef);
}

}  // namespace family1
