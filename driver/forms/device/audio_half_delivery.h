// Delivery of a channel's audio, which the board lands half an area at a time, into a free buffer of every client
// slot of the channel.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/client_slots.h"

namespace forms {

// The family's Device derives from this form and from ClientSlots<Desc>, and gives it m_bAudioArmed[a] and
// m_pbyAudioBuffer[a], the channel's audio area of two halves of m_nAudioChunkSize bytes; for the interrupt routine's
// latch also ReadRegister, m_bAudioCopying[a] (ChannelWork) and the channel's DPC m_AudioDpc[a] (CaptureDevice).
template <ClientSlotPlan Desc, class Device>
struct AudioHalfDelivery {
  // The half the interrupt routine latched for the channel's DPC: 1 for the first half.
  volatile LONG m_nLatchedAudioHalf[Desc::kAudioChannels];

  // The interrupt routine's step for audio channel a's half that landed: which half, from `halfStatusRegister` (bit 0
  // set for the first), latched for the channel's DPC m_AudioDpc[a], unless a copy of the channel runs now.
  void LatchAudioHalf(ULONG a, ULONG halfStatusRegister) {
    Device& device = static_cast<Device&>(*this);
    if (LoadShared(device.m_bAudioCopying[a])) return;
    StoreShared(m_nLatchedAudioHalf[a], static_cast<LONG>(device.ReadRegister(halfStatusRegister) & 1));
    KeInsertQueueDpc(&device.m_AudioDpc[a], reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(a)), &device);
  }

  // The latched half into the next free buffer of every allocated slot: 0, or -1 for a channel not armed.
  LONG DeliverAudioChunk(ULONG a) {
    Device& device = static_cast<Device&>(*this);
    if (!LoadShared(device.m_bAudioArmed[a])) return -1;
    const PUCHAR area = device.m_pbyAudioBuffer[a];
    if (area == nullptr) return -1;
    const ULONG chunk = device.m_nAudioChunkSize;
    const PUCHAR src = area + (LoadShared(m_nLatchedAudioHalf[a]) == 1 ? 0 : chunk);
    AudioSlots<Desc>& slots = device.m_AudioSlots[a];
    for (ULONG s = 0; s < Desc::kSlotsPerChannel; ++s) {
      KLOCK_QUEUE_HANDLE lock;
      KeAcquireInStackQueuedSpinLock(&device.m_AudioSlotLock[a][s], &lock);
      if (slots.Allocated[s]) {
        const LONG start = slots.WriteIndex[s];
        LONG found = -1;
        for (LONG k = start; k < static_cast<LONG>(Desc::kAudioBuffersPerSlot) && found < 0; ++k)
          if (!LoadShared(slots.Valid[s][k])) found = k;
        for (LONG k = 0; k < start && found < 0; ++k)
          if (!LoadShared(slots.Valid[s][k])) found = k;
        if (found >= 0 && slots.Buffers[s][found] != nullptr) {
          RtlCopyMemory(slots.Buffers[s][found], src, chunk);
          slots.Lengths[s][found] = chunk;
          StoreShared(slots.Valid[s][found], 1);  // the audio filter's timer looks for valid buffers
          slots.WriteIndex[s] = found + 1 == static_cast<LONG>(Desc::kAudioBuffersPerSlot) ? 0 : found + 1;
        }
      }
      KeReleaseInStackQueuedSpinLock(&lock);
    }
    return 0;
  }
};

}  // namespace forms
