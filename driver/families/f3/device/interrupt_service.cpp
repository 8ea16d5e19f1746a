// Family 3's interrupt routine: each video channel's frame part, latched with its sequence number for
// the channel's DPC unless a copy of that channel runs now, and the one-input model's embedded audio.
#include "driver/common/shared_word.h"
#include "driver/families/f3/device/device.h"
#include "driver/families/f3/device/registers.h"

namespace family3 {

// There is no test of a stop in progress: the routine also runs while the board is stopped, and what it queues then
// finds the hardware no longer initialised.
BOOLEAN InterruptService(PKINTERRUPT interrupt, PVOID context) {
  auto* device = static_cast<Device*>(context);
  ULONG status;
  if (!device->TakeInterruptStatus(&status)) return FALSE;

  const ULONG videoChannels = LoadShared(device->m_nVideoChannels);
  for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) {
    if ((status & reg::VideoStatusBit(ch)) == 0 || (ch != 0 && ch >= videoChannels)) continue;
    device->LatchVideoPart(ch);
  }
  if (LoadShared(device->m_bHasAudio) > 0 && (status & reg::kAudioStatusBit) != 0)
    device->LatchAudioHalf(0, reg::kAudioHalfStatus);
  device->AcknowledgeInterrupt(status);
  return TRUE;
}

}  // namespace family3
