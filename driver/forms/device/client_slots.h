// The client slots of a board's video and audio channels, which filters take and give back and the delivery fills,
// with their locks and events, and the channels' format records; sized by the family's description.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/channel_format.h"

namespace forms {

// What a family's description gives the video slots: the video channel count, slots per channel, capture buffers
// per slot, the bytes of a capture buffer, and whether a release of a slot's capture buffers is logged.
template <class Desc>
concept VideoSlotPlan = requires {
  ULONG{Desc::kMaxVideoChannels};
  ULONG{Desc::kSlotsPerChannel};
  ULONG{Desc::kCaptureBuffersPerSlot};
  ULONG{Desc::kCaptureBufferSize};
  bool{Desc::kLogsVideoSlotRelease};
};

// A board with audio channels adds their count and the audio buffers per slot.
template <class Desc>
concept ClientSlotPlan = VideoSlotPlan<Desc> && requires {
  ULONG{Desc::kAudioChannels};
  ULONG{Desc::kAudioBuffersPerSlot};
} && Desc::kAudioChannels > 0;

// Whether the description gives audio channels; a board without (kAudioChannels absent or 0) has video slots only.
template <class Desc>
constexpr bool HasAudioChannels() {
  if constexpr (requires { ULONG{Desc::kAudioChannels}; })
    return Desc::kAudioChannels > 0;
  else
    return false;
}

// The capture buffers of one ring entry: one buffer holding the whole frame, unless the description asks for a
// buffer per DMA part (kPartsPerEntry 2) for a board that lands a frame's two parts in separate blocks.
template <class Desc>
constexpr ULONG PartsPerEntryOf() {
  if constexpr (requires { ULONG{Desc::kPartsPerEntry}; })
    return Desc::kPartsPerEntry;
  else
    return 1;
}

// What a slot keeps beyond Buffers when each entry has a buffer per part: the second part's buffer, and the bytes
// each part copied into the entry (0 until that part landed), so that a frame is put together at the lengths its
// own parts were cut at.
template <VideoSlotPlan Desc, ULONG Parts = PartsPerEntryOf<Desc>()>
struct EntryPartBuffers {};

template <VideoSlotPlan Desc>
struct EntryPartBuffers<Desc, 2> {
  PUCHAR SecondPartBuffers[Desc::kSlotsPerChannel][Desc::kCaptureBuffersPerSlot];
  ULONG PartLengths[Desc::kSlotsPerChannel][Desc::kCaptureBuffersPerSlot][2];
};

// The client slots of one video channel, as parallel arrays. Buffers holds the whole frame, or with a buffer per
// part the first part.
template <VideoSlotPlan Desc>
struct VideoSlots : EntryPartBuffers<Desc> {
  PUCHAR Buffers[Desc::kSlotsPerChannel][Desc::kCaptureBuffersPerSlot];
  FrameBufferState States[Desc::kSlotsPerChannel][Desc::kCaptureBuffersPerSlot];
  KEVENT Events[Desc::kSlotsPerChannel];
  LONG WriteIndex[Desc::kSlotsPerChannel];
  ULONG Allocated[Desc::kSlotsPerChannel];
  // Claimed by a pin that is allocating the slot's buffers: another filter of the channel cannot take it meanwhile.
  ULONG Reserved[Desc::kSlotsPerChannel];
  // Whether the first part of the frame now being written went into this slot's write buffer, and that frame's
  // sequence number: a buffer is completed only by the second part of the same frame.
  ULONG FirstPartWritten[Desc::kSlotsPerChannel];
  ULONG FirstPartSequence[Desc::kSlotsPerChannel];
};

// The client slots of one audio channel, as parallel arrays.
template <ClientSlotPlan Desc>
struct AudioSlots {
  PUCHAR Buffers[Desc::kSlotsPerChannel][Desc::kAudioBuffersPerSlot];
  ULONG Lengths[Desc::kSlotsPerChannel][Desc::kAudioBuffersPerSlot];
  ULONG Valid[Desc::kSlotsPerChannel][Desc::kAudioBuffersPerSlot];
  KEVENT Events[Desc::kSlotsPerChannel];
  LONG WriteIndex[Desc::kSlotsPerChannel];
  ULONG Allocated[Desc::kSlotsPerChannel];
};

// A board's video slots and format records. Lock order: a channel's format lock before any of its slot locks.
template <VideoSlotPlan Desc>
struct VideoClientSlots {
  static constexpr ULONG kPartsPerEntry = PartsPerEntryOf<Desc>();
  static_assert(kPartsPerEntry == 1 || kPartsPerEntry == 2, "an entry holds a frame in one buffer or two parts");

  // A description may ask for capture buffers zeroed at allocation (kZeroesCaptureBuffers), for a board whose frames
  // need not cover a whole buffer: no part of a buffer the board's data did not reach then shows old pool contents.
  static constexpr bool ZeroesCaptureBuffers() {
    if constexpr (requires { bool{Desc::kZeroesCaptureBuffers}; })
      return Desc::kZeroesCaptureBuffers;
    else
      return false;
  }

  ChannelFormat m_ChannelFormat[Desc::kMaxVideoChannels][kFormatRecordsPerChannel];
  KSPIN_LOCK m_VideoSlotLock[Desc::kMaxVideoChannels][Desc::kSlotsPerChannel];
  KSPIN_LOCK m_FormatLock[Desc::kMaxVideoChannels];
  VideoSlots<Desc> m_VideoSlots[Desc::kMaxVideoChannels];

  // The events start unsignalled; the rest of the slots starts zeroed with the device context.
  void InitializeSlotEvents() {
    for (VideoSlots<Desc>& slots : m_VideoSlots)
      for (KEVENT& event : slots.Events) KeInitializeEvent(&event, SynchronizationEvent, FALSE);
  }

  // Sets the event of every allocated slot of video channel ch.
  void WakeVideoClients(ULONG ch) {
    VideoSlots<Desc>& slots = m_VideoSlots[ch];
    for (ULONG s = 0; s < Desc::kSlotsPerChannel; ++s)
      if (LoadShared(slots.Allocated[s])) KeSetEvent(&slots.Events[s], IO_NO_INCREMENT, FALSE);
  }

  // Wakes every client of the board's video channels once the board is gone or stopped: no frame and no polling pass
  // will set their events again, so each filter's pacing wakes, finds the device lost and completes the reads its
  // applications still have queued (empty) instead of waiting for them for ever.
  void WakeAllVideoClients() {
    for (ULONG ch = 0; ch < Desc::kMaxVideoChannels; ++ch) WakeVideoClients(ch);
  }

  // True when the slot was free: it is then reserved for the caller, under the slot's lock, until its buffers are
  // allocated or it is released.
  bool ClaimVideoSlot(ULONG ch, ULONG slot) {
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&m_VideoSlotLock[ch][slot], &lock);
    VideoSlots<Desc>& slots = m_VideoSlots[ch];
    const bool taken = slots.Allocated[slot] != 0 || slots.Reserved[slot] != 0;
    if (!taken) slots.Reserved[slot] = 1;
    KeReleaseInStackQueuedSpinLock(&lock);
    return !taken;
  }

  bool VideoSlotAllocated(ULONG ch, ULONG slot) {
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&m_VideoSlotLock[ch][slot], &lock);
    const bool allocated = m_VideoSlots[ch].Allocated[slot] != 0;
    KeReleaseInStackQueuedSpinLock(&lock);
    return allocated;
  }

  // 0 with the slot's capture buffers allocated and empty; -1, with none kept, when an allocation fails. With a
  // buffer per part each entry takes its first part's buffer, then its second's.
  LONG AllocVideoBuffer(ULONG ch, ULONG slot) {
    VideoSlots<Desc>& slots = m_VideoSlots[ch];
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&m_VideoSlotLock[ch][slot], &lock);
    for (ULONG b = 0; b < Desc::kCaptureBuffersPerSlot; ++b) {
      bool allocated = AllocCaptureBuffer(&slots.Buffers[slot][b]);
      if constexpr (kPartsPerEntry == 2) {
        if (allocated) allocated = AllocCaptureBuffer(&slots.SecondPartBuffers[slot][b]);
        slots.PartLengths[slot][b][0] = 0;
        slots.PartLengths[slot][b][1] = 0;
      }
      if (!allocated) {
        KeReleaseInStackQueuedSpinLock(&lock);
        RleaseVideoBuffer(ch, slot);
        DbgPrint("[ZR]AllocVideoBuffer  Fail ************\n");
        return -1;
      }
      slots.States[slot][b].Full = 0;
    }
    if constexpr (ZeroesCaptureBuffers()) {
      // Outside the lock: nothing but the caller touches the buffers of a slot that is not yet allocated.
      KeReleaseInStackQueuedSpinLock(&lock);
      for (ULONG b = 0; b < Desc::kCaptureBuffersPerSlot; ++b) {
        RtlZeroMemory(slots.Buffers[slot][b], Desc::kCaptureBufferSize);
        if constexpr (kPartsPerEntry == 2) RtlZeroMemory(slots.SecondPartBuffers[slot][b], Desc::kCaptureBufferSize);
      }
      KeAcquireInStackQueuedSpinLock(&m_VideoSlotLock[ch][slot], &lock);
    }
    slots.WriteIndex[slot] = 0;
    slots.FirstPartWritten[slot] = 0;
    StoreShared(slots.Allocated[slot], 1);  // read without the lock by the pacing and the polling thread
    KeReleaseInStackQueuedSpinLock(&lock);
    return 0;
  }

  void RleaseVideoBuffer(ULONG ch, ULONG slot) {
    if constexpr (Desc::kLogsVideoSlotRelease)
      DbgPrint("[ZR][LIFE] Device::RleaseVideoBuffer enter index=%d video_index=%d", ch, slot);
    VideoSlots<Desc>& slots = m_VideoSlots[ch];
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&m_VideoSlotLock[ch][slot], &lock);
    StoreShared(slots.Allocated[slot], 0);
    slots.Reserved[slot] = 0;
    slots.FirstPartWritten[slot] = 0;
    for (ULONG b = 0; b < Desc::kCaptureBuffersPerSlot; ++b) {
      FreeCaptureBuffer(&slots.Buffers[slot][b]);
      if constexpr (kPartsPerEntry == 2) {
        FreeCaptureBuffer(&slots.SecondPartBuffers[slot][b]);
        slots.PartLengths[slot][b][0] = 0;
        slots.PartLengths[slot][b][1] = 0;
      }
      StoreShared(slots.States[slot][b].Full, 0);
    }
    KeReleaseInStackQueuedSpinLock(&lock);
    if constexpr (Desc::kLogsVideoSlotRelease)
      DbgPrint("[ZR][LIFE] Device::RleaseVideoBuffer exit index=%d video_index=%d\n", ch, slot);
  }

  // Where a landed part goes in entry b of slot s of channel ch, under the slot's lock: in the entry's one buffer at
  // 0 or behind the `firstLength` bytes of the first part, or at the start of the part's own buffer. Null when the
  // entry has no buffer.
  PUCHAR PartDestination(ULONG ch, ULONG s, LONG b, bool firstPart, ULONG firstLength) {
    if (b < 0 || b >= static_cast<LONG>(Desc::kCaptureBuffersPerSlot)) return nullptr;
    VideoSlots<Desc>& slots = m_VideoSlots[ch];
    if constexpr (kPartsPerEntry == 2) {
      return firstPart ? slots.Buffers[s][b] : slots.SecondPartBuffers[s][b];
    } else {
      PUCHAR buffer = slots.Buffers[s][b];
      return buffer == nullptr || firstPart ? buffer : buffer + firstLength;
    }
  }

  // Notes, under the slot's lock, the bytes a part copied into entry b of slot s; an entry with one buffer keeps no
  // lengths.
  void RecordPartLength(ULONG ch, ULONG s, LONG b, bool firstPart, ULONG length) {
    if constexpr (kPartsPerEntry == 2) m_VideoSlots[ch].PartLengths[s][b][firstPart ? 0 : 1] = length;
  }

 private:
  static bool AllocCaptureBuffer(PUCHAR* buffer) {
    *buffer = static_cast<PUCHAR>(ExAllocatePool(NonPagedPoolNx, Desc::kCaptureBufferSize));
    return *buffer != nullptr;
  }

  static void FreeCaptureBuffer(PUCHAR* buffer) {
    if (*buffer != nullptr) ExFreePool(*buffer);
    *buffer = nullptr;
  }
};

// A board's video and audio slots. Lock order: a channel's format lock before any of its slot locks.
template <ClientSlotPlan Desc>
struct ClientSlots : VideoClientSlots<Desc> {
  KSPIN_LOCK m_AudioSlotLock[Desc::kAudioChannels][Desc::kSlotsPerChannel];
  AudioSlots<Desc> m_AudioSlots[Desc::kAudioChannels];
  ULONG m_nAudioChunkSize;  // bytes of one audio buffer: one half of a channel's audio area

  void InitializeSlotEvents() {
    VideoClientSlots<Desc>::InitializeSlotEvents();
    for (AudioSlots<Desc>& slots : m_AudioSlots)
      for (KEVENT& event : slots.Events) KeInitializeEvent(&event, SynchronizationEvent, FALSE);
  }

  // 0 with the slot's audio buffers allocated and invalid; -1, with none kept, when an allocation fails.
  LONG AllocAudioBuffer(ULONG a, ULONG slot) {
    AudioSlots<Desc>& slots = m_AudioSlots[a];
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&m_AudioSlotLock[a][slot], &lock);
    for (ULONG b = 0; b < Desc::kAudioBuffersPerSlot; ++b) {
      slots.Buffers[slot][b] = static_cast<PUCHAR>(ExAllocatePool(NonPagedPoolNx, m_nAudioChunkSize));
      if (slots.Buffers[slot][b] == nullptr) {
        KeReleaseInStackQueuedSpinLock(&lock);
        ReleaseAudioBuffer(a, slot);
        DbgPrint("[ZR]AllocVideoBuffer  Fail ************\n");  // the video text: one line for both failures
        return -1;
      }
      slots.Valid[slot][b] = 0;
    }
    slots.WriteIndex[slot] = 0;
    StoreShared(slots.Allocated[slot], 1);  // read without the lock by an audio filter's stop
    KeReleaseInStackQueuedSpinLock(&lock);
    return 0;
  }

  void ReleaseAudioBuffer(ULONG a, ULONG slot) {
    AudioSlots<Desc>& slots = m_AudioSlots[a];
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&m_AudioSlotLock[a][slot], &lock);
    for (ULONG b = 0; b < Desc::kAudioBuffersPerSlot; ++b) {
      if (slots.Buffers[slot][b] != nullptr) ExFreePool(slots.Buffers[slot][b]);
      slots.Buffers[slot][b] = nullptr;
      slots.Valid[slot][b] = 0;
    }
    StoreShared(slots.Allocated[slot], 0);
    KeReleaseInStackQueuedSpinLock(&lock);
  }
};

}  // namespace forms
