// The slot side of delivering a frame that lands in two DMA parts: a landed part copied into every allocated client
// slot of its channel, and the slots that hold both parts of one frame marked full. Both part-delivery forms call it;
// each tags a frame its own way (the board's sequence number, or a count of first parts taken).
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/client_slots.h"

namespace forms {

// Copies the landed part (`length` bytes at `src`; first parts are `firstLength` bytes long) into the write entry of
// every allocated slot of channel ch, each under its slot's lock, and returns a bit per slot that took the second
// part of frame `tag` (at most 32 slots). A first part is taken by a slot whose write entry is empty and marks it as
// holding part A of `tag`; a second part only by a slot that holds part A of the same frame, so that a slot allocated
// between the two parts waits for the next frame. A slot that cannot take the part (its entry still full when a
// first part lands, or no buffer) takes no part of this frame, and `skipped(device)` says whether its client is to be
// woken: the form's overrun step. Events are set after each slot's lock is released.
template <VideoSlotPlan Desc, class Device, class Skipped>
ULONG CopyPartIntoSlots(Device& device, ULONG ch, bool firstPart, ULONG tag, const UCHAR* src, ULONG length,
                        ULONG firstLength, Skipped skipped) {
  static_assert(Desc::kSlotsPerChannel <= 32, "a bit per slot marks the slots that took a second part");
  VideoSlots<Desc>& slots = device.m_VideoSlots[ch];
  ULONG tookSecondPart = 0;
  for (ULONG s = 0; s < Desc::kSlotsPerChannel; ++s) {
    bool signal = false;
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&device.m_VideoSlotLock[ch][s], &lock);
    if (slots.Allocated[s]) {
      const LONG b = slots.WriteIndex[s];
      PUCHAR destination = device.PartDestination(ch, s, b, firstPart, firstLength);
      if (destination == nullptr || (firstPart && slots.States[s][b].Full)) {
        slots.FirstPartWritten[s] = 0;
        signal = skipped(device);
      } else if (firstPart) {
        RtlCopyMemory(destination, src, length);
        device.RecordPartLength(ch, s, b, true, length);
        slots.FirstPartWritten[s] = 1;
        slots.FirstPartSequence[s] = tag;
      } else if (slots.FirstPartWritten[s] && slots.FirstPartSequence[s] == tag) {
        RtlCopyMemory(destination, src, length);
        device.RecordPartLength(ch, s, b, false, length);
        tookSecondPart |= 1u << s;
      }
    }
    KeReleaseInStackQueuedSpinLock(&lock);
    if (signal) KeSetEvent(&slots.Events[s], IO_NO_INCREMENT, FALSE);
  }
  return tookSecondPart;
}

// Marks full, in the slots of `tookSecondPart` (a bit per slot) that still hold both parts of frame `tag`, the entry
// of that frame with the geometry it was captured at when it is `intact`; the others drop it. Each slot's client is
// woken unless the channel shows no signal.
template <VideoSlotPlan Desc, class Device>
void CompletePartFrames(Device& device, ULONG ch, ULONG tag, ULONG tookSecondPart, bool intact, ULONG width,
                        ULONG height, ULONG interlaced) {
  VideoSlots<Desc>& slots = device.m_VideoSlots[ch];
  for (ULONG s = 0; s < Desc::kSlotsPerChannel; ++s) {
    if ((tookSecondPart & (1u << s)) == 0) continue;
    bool signal = false;
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&device.m_VideoSlotLock[ch][s], &lock);
    // A slot given back and taken again since the copy holds no part of this frame.
    if (slots.Allocated[s] && slots.FirstPartWritten[s] && slots.FirstPartSequence[s] == tag) {
      slots.FirstPartWritten[s] = 0;
      if (intact) {
        const LONG b = slots.WriteIndex[s];
        slots.WriteIndex[s] = b + 1 == static_cast<LONG>(Desc::kCaptureBuffersPerSlot) ? 0 : b + 1;
        FrameBufferState& state = slots.States[s][b];
        state.InputWidth = width;
        state.InputHeight = height;
        state.Interlaced = interlaced;
        StoreShared(state.Full, 1);
        signal = !LoadShared(device.m_bNoSignal[ch]);
      }
    }
    KeReleaseInStackQueuedSpinLock(&lock);
    if (signal) KeSetEvent(&slots.Events[s], IO_NO_INCREMENT, FALSE);
  }
}

}  // namespace forms
