// Family 2's interrupt routine: the video half-frame, the embedded audio and the line-in, each latched
// for its DPC unless a copy of that channel runs now.
#include "driver/common/shared_word.h"
#include "driver/families/f2/device/device.h"
#include "driver/families/f2/device/registers.h"

namespace family2 {
namespace {

// The half of channel 0's frame that landed, from REG_VIDEO_PART_STATUS, latched for the channel's DPC. Its status bit
// is acknowledged before the half is latched (or, during a copy, after the resync is asked for), so that a delivery
// that finds the bit set after its copy knows that a later half has landed since.
void LatchVideoHalf(Device* device) {
  if (!LoadShared(device->m_bVideoCopying[0])) {
    const ULONG half = device->ReadRegister(reg::kVideoPartStatus) & reg::kFirstHalf;
    device->AcknowledgeInterrupt(reg::kVideoStatusBit);
    // A half still latched was never delivered (its work item has not run yet): the halves on either side of it
    // belong to different frames, so the pairing starts again.
    if (InterlockedExchange(&device->m_nLatchedPart[0], static_cast<LONG>(half)) != Device::kNoHalfLatched)
      StoreShared(device->m_bResync[0], 1);
    KeInsertQueueDpc(&device->m_VideoDpc[0], reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(0)), device);
  } else {
    // The half that landed during the copy is dropped: the next delivery must not join a half of this frame, or
    // of the next, to the first half it holds.
    StoreShared(device->m_bResync[0], 1);
    device->AcknowledgeInterrupt(reg::kVideoStatusBit);
  }
}

}  // namespace

BOOLEAN InterruptService(PKINTERRUPT interrupt, PVOID context) {
  auto* device = static_cast<Device*>(context);
  ULONG status;
  if (!device->TakeInterruptStatus(&status)) return FALSE;

  ULONG unacknowledged = status;
  if ((status & reg::kVideoStatusBit) != 0) {
    LatchVideoHalf(device);
    // Not written again: a half landed since would lose its bit unseen.
    unacknowledged &= ~reg::kVideoStatusBit;
  }
  if ((status & reg::kAudioStatusBit) != 0) device->LatchAudioHalf(0, reg::kAudioHalfStatus);
  if (LoadShared(device->m_nLineIn) > 0 && (status & reg::kLineInStatusBit) != 0)
    device->LatchAudioHalf(kLineInIndex, reg::kLineInHalfStatus);
  if (unacknowledged != 0) device->AcknowledgeInterrupt(unacknowledged);
  return TRUE;
}

}  // namespace family2
