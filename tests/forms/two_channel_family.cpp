// The test family's device and hooks, and every video form compiled for it, as a board family's library does.
#include "tests/forms/two_channel_family.h"

#include "driver/forms/video/fill_result.h"
#include "driver/forms/video/capture_pin_base_impl.h"
#include "driver/forms/video/frame_pacing_impl.h"
#include "driver/forms/video/pin_process_impl.h"
#include "driver/forms/video/reference_pin_states_impl.h"
#include "driver/forms/video/video_filter_impl.h"
#include "driver/forms/video/video_pin_impl.h"
#include "driver/forms/video/video_properties_impl.h"

namespace two_channel {

// Each slot of each channel needs its event and lock initialised before the forms touch it. The
// events are auto-reset and start unsignalled.
Device::Device() {
  for (ULONG ch = 0; ch < kChannels; ++ch) {
    for (ULONG slot = 0; slot < kSlots; ++slot) {
      KeInitializeEvent(&slots[ch].Events[slot], SynchronizationEvent, FALSE);
      KeInitializeSpinLock(&locks[ch][slot]);
    }
  }
}

// Turns a claim into an allocation: both flags change under one lock, so ClaimVideoSlot can't find
// the slot free in between.
LONG Device::AllocVideoBuffer(ULONG ch, ULONG slot) {
  KLOCK_QUEUE_HANDLE lock;
  KeAcquireInStackQueuedSpinLock(&locks[ch][slot], &lock);
  slots[ch].Allocated[slot] = 1;
  slots[ch].Reserved[slot] = 0;
  KeReleaseInStackQueuedSpinLock(&lock);
  return 0;
}

// Clears Allocated only. AllocVideoBuffer has already dropped Reserved, so an allocated slot can
// be claimed again after this.
void Device::RleaseVideoBuffer(ULONG ch, ULONG slot) {
  KLOCK_QUEUE_HANDLE lock;
  KeAcquireInStackQueuedSpinLock(&locks[ch][slot], &lock);
  slots[ch].Allocated[slot] = 0;
  KeReleaseInStackQueuedSpinLock(&lock);
}

bool VideoFamily::ClaimVideoSlot(Device* device, ULONG ch, ULONG slot) {
  KLOCK_QUEUE_HANDLE lock;
  KeAcquireInStackQueuedSpinLock(&device->locks[ch][slot], &lock);
  Slots& slots = device->slots[ch];
  // The test and the reservation share one hold of the lock; otherwise two pins could both find
  // the slot free and claim it.
  const bool free = slots.Allocated[slot] == 0 && slots.Reserved[slot] == 0;
  if (free) slots.Reserved[slot] = 1;
  KeReleaseInStackQueuedSpinLock(&lock);
  return free;
}

bool VideoFamily::VideoSlotAllocated(Device* device, ULONG ch, ULONG slot) {
  KLOCK_QUEUE_HANDLE lock;
  KeAcquireInStackQueuedSpinLock(&device->locks[ch][slot], &lock);
  const bool allocated = device->slots[ch].Allocated[slot] != 0;
  KeReleaseInStackQueuedSpinLock(&lock);
  return allocated;
}

// Leaves the destination untouched and reports that there was no new frame to fill from.
LONG FillNothingNew(forms::CVideoCapturePin<VideoFamily>*, ULONG, PUCHAR, LONG, LONG, ULONG, LONG) {
  return forms::kFillNothingNew;
}

// Answers no signal, but still names the channel, counted from 1: m_nChannel 0 gives Channel 1.
bool NoInput(const forms::CVideoCaptureFilter<VideoFamily>* filter, CaptureChannelInfo* answer) {
  *answer = CaptureChannelInfo{static_cast<ULONG>(filter->m_nChannel) + 1, 0, 0, 0};
  return false;
}

}  // namespace two_channel

// The forms are templates, so their members are instantiated here, where the _impl.h headers are
// included.
template struct forms::CVideoCaptureFilter<two_channel::VideoFamily>;
template class forms::CCapturePinBase<two_channel::VideoFamily>;
template class forms::CVideoCapturePin<two_channel::VideoFamily>;
template struct forms::VideoFilterProperties<two_channel::VideoFamily>;
