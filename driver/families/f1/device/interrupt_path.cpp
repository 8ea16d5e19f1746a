// The interrupt routine, the per-channel DPCs and the video work items that hand landed parts to the delivery.
#include "driver/common/shared_word.h"
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/device/registers.h"

namespace family1 {

// Takes a landed video part to the delivery in three steps: the interrupt routine latches it and
// acknowledges the status, the DPC queues a work item, and the work item processes the channel.
// Audio halves are latched in the interrupt routine itself. Two flags per channel limit queued and
// running work. The rundown reference taken in the DPC travels with the work item, which releases
// it.
BOOLEAN InterruptService(PKINTERRUPT interrupt, PVOID context) {
  auto* device = static_cast<Device*>(context);
  if (LoadShared(device->m_bStopping) || device->IsLost()) return FALSE;
  ULONG status;
  if (!device->TakeInterruptStatus(&status)) return FALSE;

  const ULONG videoChannels = LoadShared(device->m_nVideoChannels);
  const ULONG lineIn = LoadShared(device->m_nLineIn);
  for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) {
    // Channel 0 passes even while the count is still zero.
    if ((status & (1u << ch)) == 0 || (ch != 0 && ch >= videoChannels)) continue;
    device->LatchVideoPart(ch);
  }
  for (ULONG a = 0; a < kAudioChannels; ++a) {
    const bool present = a == kLineInIndex ? lineIn > 0 : (a == 0 || a < videoChannels);
    const ULONG bit = a == kLineInIndex ? reg::kLineInStatusBit : (1u << (8 + a));
    if (!present || (status & bit) == 0) continue;
    device->LatchAudioHalf(a, reg::AudioHalfStatus(a));
  }
  device->AcknowledgeInterrupt(status);
  return TRUE;
}

void VideoDpc(PKDPC dpc, PVOID context, PVOID channel, PVOID deviceArgument) {
  auto* device = static_cast<Device*>(deviceArgument);
  const ULONG ch = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(channel));
  if (InterlockedCompareExchange(&device->m_bWorkQueued[ch], 1, 0) != 0) return;  // one work item in flight
  if (!ExAcquireRundownProtection(&device->m_RundownRef)) {
    // Without this reset the flag would stay 1 and later DPCs would queue nothing for the channel.
    InterlockedExchange(&device->m_bWorkQueued[ch], 0);
    return;
  }
  ExQueueWorkItem(&device->m_WorkItem[ch], DelayedWorkQueue);
}

void VideoWorkItem(PVOID context) {
  auto* work = static_cast<ChannelWorkContext*>(context);
  Device* device = work->Owner;
  const ULONG ch = work->Channel;
  // Cleared before the processing, so that a DPC arriving meanwhile can queue the item again; the
  // busy flag makes an overlapping run leave without processing.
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
