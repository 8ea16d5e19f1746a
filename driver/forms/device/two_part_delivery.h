// Delivery of a video channel's frames, which the board lands in two DMA parts, into every client slot of the
// channel: the sentinel and sequence checks, resynchronisation, the wait for frames cut at a new split, overruns and
// completion; and the input geometry a new split comes from.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/client_slots.h"
#include "driver/forms/device/frame_split.h"

namespace forms {

// What the family's description gives the delivery beyond the slots: sequence numbers count modulo
// kPartSequenceMask + 1.
template <class Desc>
concept TwoPartPlan = ClientSlotPlan<Desc> && requires { ULONG{Desc::kPartSequenceMask}; } &&
                      Desc::kSlotsPerChannel <= 32;  // a bit per slot marks the slots that took a second part

// The family's Device derives from this form and from ClientSlots<Desc>, and gives it:
// - m_nTransport and m_bNoSignal[ch];
// - PUCHAR FrameBlock(ch): where the channel's parts land, the second right after the first;
// - bool BoardReportsGeometry(ch, width, height, interlaced): the board still reports that input geometry;
// - bool LatestPartIsSecondOf(ch, seq): the last part the board reports landed is the second part of frame seq;
// - ULONG LatestPartSequence(ch): the frame sequence number of that last part;
// - void ProgramPartLength(ch, firstLength): the board's first-part length, read as each frame begins.
template <TwoPartPlan Desc, class Device>
struct TwoPartDelivery {
  FrameSplit m_FrameSplit[Desc::kMaxVideoChannels];
  // The part the interrupt routine latched for the channel's work item: 1 for a first part, and its frame number.
  volatile LONG m_nLatchedPart[Desc::kMaxVideoChannels];
  volatile LONG m_nLatchedSequence[Desc::kMaxVideoChannels];
  volatile LONG m_bFirstPartSeen[Desc::kMaxVideoChannels];
  volatile LONG m_nFirstPartSequence[Desc::kMaxVideoChannels];
  volatile LONG m_bResync[Desc::kMaxVideoChannels];
  // After a new part length is programmed: first parts are taken again from this sequence number on, since the
  // frame in flight may have been begun at the old length.
  volatile LONG m_bAwaitNewSplit[Desc::kMaxVideoChannels];
  volatile LONG m_nNewSplitSequence[Desc::kMaxVideoChannels];

  LONG SetFrameSplit(ULONG ch, ULONG width, ULONG height) {
    // Word by word: the channel's work item reads the split while the polling thread changes it.
    const FrameSplit split = SplitFrame(self().m_nTransport, ch, width, height);
    FrameSplit& stored = m_FrameSplit[ch];
    StoreShared(stored.Channel, split.Channel);
    StoreShared(stored.Width, split.Width);
    StoreShared(stored.FirstLength, split.FirstLength);
    StoreShared(stored.SecondLength, split.SecondLength);
    return 1;
  }

  // Stores a changed input geometry, cuts the channel's frames at its split and waits for frames cut at it.
  void SetInputFormat(ULONG ch, ULONG width, ULONG height, ULONG interlaced) {
    Device& device = self();
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&device.m_FormatLock[ch], &lock);
    for (ChannelFormat& format : device.m_ChannelFormat[ch]) {
      StoreShared(format.InputWidth, width);
      StoreShared(format.InputHeight, height);
      StoreShared(format.Interlaced, interlaced);
    }
    SetFrameSplit(ch, width, height);
    device.ProgramPartLength(ch, LoadShared(m_FrameSplit[ch].FirstLength));
    // The last part that landed belongs to frame S; frame S + 1 may already have begun at the old length, its parts
    // landing where the old split put them. Delivery waits for frame S + 2.
    const ULONG landed = device.LatestPartSequence(ch);
    StoreShared(m_nNewSplitSequence[ch], static_cast<LONG>((landed + 2) & Desc::kPartSequenceMask));
    StoreShared(m_bAwaitNewSplit[ch], 1);
    StoreShared(m_bResync[ch], 1);
    KeReleaseInStackQueuedSpinLock(&lock);
  }

  // The latched part into every allocated slot of the channel: 0 when it was taken, -1 when it was dropped.
  LONG DeliverVideoFrame(ULONG ch) {
    Device& device = self();
    const bool firstPart = LoadShared(m_nLatchedPart[ch]) == 1;
    const ULONG seq = static_cast<ULONG>(LoadShared(m_nLatchedSequence[ch]));
    if (LoadShared(m_bResync[ch])) {
      ForgetFirstPart(ch);
      if (!firstPart) return -1;  // resynchronisation ends only on a first part
      StoreShared(m_bResync[ch], 0);
    }
    if (LoadShared(device.m_bNoSignal[ch])) return -1;
    if (LoadShared(m_bAwaitNewSplit[ch])) {
      // A frame before the awaited one is less than half the sequence range behind it.
      const ULONG behind = (static_cast<ULONG>(LoadShared(m_nNewSplitSequence[ch])) - seq) & Desc::kPartSequenceMask;
      if (!firstPart || (behind != 0 && behind < (Desc::kPartSequenceMask + 1) / 2)) {
        ForgetFirstPart(ch);
        return -1;
      }
      StoreShared(m_bAwaitNewSplit[ch], 0);
    }

    const ChannelFormat& format = device.m_ChannelFormat[ch][0];
    const ULONG width = LoadShared(format.InputWidth);
    const ULONG height = LoadShared(format.InputHeight);
    const ULONG interlaced = LoadShared(format.Interlaced);
    const ULONG lineBytes = TransportLineBytes(device.m_nTransport, width);
    const ULONG firstLength = LoadShared(m_FrameSplit[ch].FirstLength);
    const ULONG secondLength = LoadShared(m_FrameSplit[ch].SecondLength);
    UCHAR* const block = device.FrameBlock(ch);
    UCHAR* const src = firstPart ? block : block + firstLength;
    const ULONG length = firstPart ? firstLength : secondLength;
    const ULONG destinationOffset = firstPart ? 0 : firstLength;
    // The sentinel sits one line and the remainder into the part; a part shorter than two lines has no room for it.
    if (block == nullptr || lineBytes == 0 || length < 2 * lineBytes) return -1;
    UCHAR* const sentinel = src + lineBytes + length % lineBytes;
    // A frame captured across a size change is never labelled with the size it does not have: it is dropped. From an
    // input change until the polling thread stores the new geometry, the board cuts frames of the new size at the old
    // split: such parts pass the sentinel test, yet the bytes at the old split hold neither size whole.
    if (!device.BoardReportsGeometry(ch, width, height, interlaced)) {
      ForgetFirstPart(ch);
      return -1;
    }

    if (firstPart) {
      if (ReadWord(sentinel) == kFrameSentinel) {  // the board has not written this part again
        ForgetFirstPart(ch);
        return -1;
      }
      StoreShared(m_bFirstPartSeen[ch], 1);
      StoreShared(m_nFirstPartSequence[ch], static_cast<LONG>(seq));
      StoreShared(m_bResync[ch], 0);
    } else {
      if (LoadShared(m_bFirstPartSeen[ch]) == 0 || ReadWord(sentinel) == kFrameSentinel) {
        WriteSentinel(sentinel);
        ForgetFirstPart(ch);
        StoreShared(m_bResync[ch], 1);
        return -1;
      }
      if (LoadShared(m_bFirstPartSeen[ch]) != 1 || static_cast<ULONG>(LoadShared(m_nFirstPartSequence[ch])) != seq) {
        ForgetFirstPart(ch);  // the two parts belong to different frames
        StoreShared(m_bResync[ch], 1);
        return -1;
      }
      ForgetFirstPart(ch);
    }

    VideoSlots<Desc>& slots = device.m_VideoSlots[ch];
    ULONG tookSecondPart = 0;  // bit s: slot s holds both parts of this frame, not yet marked full
    for (ULONG s = 0; s < Desc::kSlotsPerChannel; ++s) {
      bool signal = false;
      KLOCK_QUEUE_HANDLE lock;
      KeAcquireInStackQueuedSpinLock(&device.m_VideoSlotLock[ch][s], &lock);
      if (slots.Allocated[s]) {
        const LONG b = slots.WriteIndex[s];
        PUCHAR buffer = b >= 0 && b < static_cast<LONG>(Desc::kCaptureBuffersPerSlot) ? slots.Buffers[s][b] : nullptr;
        if (buffer == nullptr || (firstPart && slots.States[s][b].Full)) {
          // Overrun: the client has not consumed its next buffer. Wake it and restart the channel at the next
          // first part.
          slots.FirstPartWritten[s] = 0;
          if (!LoadShared(device.m_bNoSignal[ch])) {
            ForgetFirstPart(ch);
            StoreShared(m_bResync[ch], 1);
            signal = true;
          }
        } else if (firstPart) {
          RtlCopyMemory(buffer + destinationOffset, src, length);
          slots.FirstPartWritten[s] = 1;
          slots.FirstPartSequence[s] = seq;
        } else if (slots.FirstPartWritten[s] && slots.FirstPartSequence[s] == seq) {
          // Only a buffer that took this frame's first part is completed: a slot allocated between the two parts
          // waits for the next frame.
          RtlCopyMemory(buffer + destinationOffset, src, length);
          tookSecondPart |= 1u << s;
        }
      }
      KeReleaseInStackQueuedSpinLock(&lock);
      if (signal) KeSetEvent(&slots.Events[s], IO_NO_INCREMENT, FALSE);
    }
    WriteSentinel(sentinel);  // the part is consumed
    if (!firstPart) {
      // The board writes the next frame's second part right after that frame's first part has landed. When the
      // board reports any part after this one, the copy (held off between the interrupt and now) may have read bytes
      // of the next frame over this one's: the frame is dropped rather than delivered with a torn lower half.
      CompleteFrames(ch, seq, tookSecondPart, device.LatestPartIsSecondOf(ch, seq), width, height, interlaced);
    }
    return 0;
  }

  // Marks full, in the slots of `tookSecondPart` (a bit per slot) that hold both parts of frame `seq`, the buffer
  // of that frame when it is `intact`; the others drop it.
  void CompleteFrames(ULONG ch, ULONG seq, ULONG tookSecondPart, bool intact, ULONG width, ULONG height,
                      ULONG interlaced) {
    Device& device = self();
    VideoSlots<Desc>& slots = device.m_VideoSlots[ch];
    for (ULONG s = 0; s < Desc::kSlotsPerChannel; ++s) {
      if ((tookSecondPart & (1u << s)) == 0) continue;
      bool signal = false;
      KLOCK_QUEUE_HANDLE lock;
      KeAcquireInStackQueuedSpinLock(&device.m_VideoSlotLock[ch][s], &lock);
      // A slot given back and taken again since the copy holds no part of this frame.
      if (slots.Allocated[s] && slots.FirstPartWritten[s] && slots.FirstPartSequence[s] == seq) {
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

  // Channel part state back to "waiting for a first part".
  void ForgetFirstPart(ULONG ch) {
    StoreShared(m_bFirstPartSeen[ch], 0);
    StoreShared(m_nFirstPartSequence[ch], 0);
  }

 private:
  Device& self() { return static_cast<Device&>(*this); }

  static ULONG ReadWord(const UCHAR* at) {
    ULONG word;
    RtlCopyMemory(&word, at, sizeof word);
    return word;
  }

  static void WriteSentinel(UCHAR* at) {
    const ULONG sentinel = kFrameSentinel;
    RtlCopyMemory(at, &sentinel, sizeof sentinel);
  }
};

}  // namespace forms
