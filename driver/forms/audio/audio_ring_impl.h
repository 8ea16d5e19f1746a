// The audio filter's ring: 3840 bytes that the timer tick fills from the client slot's chunks, up to one tick
// (1920 bytes), and that processing empties into stream buffers in whole 960-byte units padded with silence, or in
// whole blocks of the pin's format without silence (audio_reads.h). Included only by a family's instantiation file.
#pragma once

#include "driver/common/shared_word.h"
#include "driver/forms/audio/audio_capture.h"

namespace forms {
namespace audio_ring {

inline ULONG Min(ULONG a, ULONG b) { return a < b ? a : b; }

// The next chunk to drain: the first valid buffer of the slot from the chunk index up to the last, else from 0
// below it; -1 when none holds data.
template <class Family, class Slots>
LONG NextValidChunk(const Slots& slots, ULONG slot, LONG from) {
  for (LONG k = from; k < static_cast<LONG>(Family::kAudioBuffersPerSlot); ++k)
    if (LoadShared(slots.Valid[slot][k])) return k;
  for (LONG k = 0; k < from; ++k)
    if (LoadShared(slots.Valid[slot][k])) return k;
  return -1;
}

// Copies `bytes` into the ring at `offset`, in at most two pieces.
template <class Family>
void CopyIntoRing(AudioCaptureContext<Family>* context, ULONG offset, const UCHAR* source, ULONG bytes) {
  const ULONG first = Min(bytes, context->m_nRingSize - offset);
  RtlCopyMemory(context->m_pRing + offset, source, first);
  if (bytes > first) RtlCopyMemory(context->m_pRing, source + first, bytes - first);
}

template <class Family>
void CopyOutOfRing(AudioCaptureContext<Family>* context, ULONG offset, UCHAR* destination, ULONG bytes) {
  const ULONG first = Min(bytes, context->m_nRingSize - offset);
  RtlCopyMemory(destination, context->m_pRing + offset, first);
  if (bytes > first) RtlCopyMemory(destination + first, context->m_pRing, bytes - first);
}

}  // namespace audio_ring

template <class Family>
NTSTATUS AllocAudioRing(AudioCaptureContext<Family>* context) {
  if (context->m_pRing != nullptr) return STATUS_SUCCESS;
  auto* ring = static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPoolNx, kAudioRingSize, Family::kRingTag));
  if (ring == nullptr) return STATUS_INSUFFICIENT_RESOURCES;  // the stream then carries no data
  RtlZeroMemory(ring, kAudioRingSize);
  KIRQL irql;
  KeAcquireSpinLock(&context->m_RingLock, &irql);
  context->m_pRing = ring;
  context->m_nRingSize = kAudioRingSize;
  context->m_nReadOffset = 0;
  context->m_nWriteOffset = 0;
  StoreShared(context->m_nFill, 0);
  KeReleaseSpinLock(&context->m_RingLock, irql);
  return STATUS_SUCCESS;
}

template <class Family>
void FreeAudioRing(AudioCaptureContext<Family>* context) {
  if (context->m_pRing != nullptr) ExFreePoolWithTag(context->m_pRing, Family::kRingTag);
  context->m_pRing = nullptr;
  context->m_nRingSize = 0;
  context->m_nReadOffset = 0;
  context->m_nWriteOffset = 0;
  context->m_nFill = 0;
}

template <class Family>
ULONG FillAudioRing(AudioCaptureContext<Family>* context) {
  using audio_ring::Min;
  const LONG slotIndex = LoadShared(context->m_nSlot);
  if (context->m_pRing == nullptr || slotIndex < 0 || slotIndex >= static_cast<LONG>(Family::kSlotsPerChannel)) return 0;
  const ULONG slot = static_cast<ULONG>(slotIndex);
  auto* device = context->m_pDevice;
  const ULONG a = static_cast<ULONG>(context->m_nHardwareChannel);
  auto& slots = Family::AudioSlotsOf(device, a);
  ULONG moved = 0;
  for (;;) {
    if (context->m_nChunkRemaining == 0) {
      const LONG chunk = audio_ring::NextValidChunk<Family>(slots, slot, context->m_nChunkIndex);
      if (chunk < 0) break;
      context->m_nChunkIndex = chunk;
      context->m_nChunkRemaining = slots.Lengths[slot][chunk];
    }
    const ULONG fill = LoadShared(context->m_nFill);
    if (fill >= kAudioTickBytes || fill >= context->m_nRingSize) break;
    const ULONG n = Min(context->m_nChunkRemaining, Min(kAudioTickBytes - fill, context->m_nRingSize - fill));
    if (n == 0) break;

    const UCHAR* source =
        slots.Buffers[slot][context->m_nChunkIndex] + (Family::AudioChunkSize(device) - context->m_nChunkRemaining);
    KIRQL irql = KeAcquireSpinLockRaiseToDpc(&context->m_RingLock);
    audio_ring::CopyIntoRing(context, context->m_nWriteOffset, source, n);
    context->m_nWriteOffset = (context->m_nWriteOffset + n) % context->m_nRingSize;
    StoreShared(context->m_nFill, LoadShared(context->m_nFill) + n);
    KeReleaseSpinLock(&context->m_RingLock, irql);
    moved += n;

    context->m_nChunkRemaining -= n;
    if (context->m_nChunkRemaining != 0) break;  // the ring holds a tick's worth; the chunk goes on next tick
    // The chunk is used up: give its buffer back to the delivery and move on.
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(Family::AudioSlotLock(device, a, slot), &lock);
    slots.Lengths[slot][context->m_nChunkIndex] = 0;
    StoreShared(slots.Valid[slot][context->m_nChunkIndex], 0);
    KeReleaseInStackQueuedSpinLock(&lock);
    context->m_nChunkIndex =
        context->m_nChunkIndex + 1 == static_cast<LONG>(Family::kAudioBuffersPerSlot) ? 0 : context->m_nChunkIndex + 1;
  }
  return moved;
}

template <class Family>
ULONG ReadAudioRing(AudioCaptureContext<Family>* context, PUCHAR buffer, ULONG bytes) {
  using audio_ring::Min;
  if (context->m_pRing == nullptr || buffer == nullptr || bytes == 0) return 0;
  ULONG n = 0;
  if (LoadShared(context->m_nFill) >= kAudioUnitBytes) {
    n = Min(bytes, LoadShared(context->m_nFill)) / kAudioUnitBytes * kAudioUnitBytes;
    KIRQL irql = KeAcquireSpinLockRaiseToDpc(&context->m_RingLock);
    const ULONG fill = LoadShared(context->m_nFill);  // a stop may have emptied the ring meanwhile
    if (fill < n) n = fill / kAudioUnitBytes * kAudioUnitBytes;
    audio_ring::CopyOutOfRing(context, context->m_nReadOffset, buffer, n);
    context->m_nReadOffset = (context->m_nReadOffset + n) % context->m_nRingSize;
    StoreShared(context->m_nFill, fill - n);
    KeReleaseSpinLock(&context->m_RingLock, irql);
  }
  RtlZeroMemory(buffer + n, bytes - n);  // silence for what the ring could not give
  return bytes;
}

template <class Family>
ULONG ReadAudioRing(AudioCaptureContext<Family>* context, PUCHAR buffer, ULONG bytes, ULONG blockAlign) {
  using audio_ring::Min;
  if (context->m_pRing == nullptr || buffer == nullptr || blockAlign == 0) return 0;
  KIRQL irql = KeAcquireSpinLockRaiseToDpc(&context->m_RingLock);
  const ULONG fill = LoadShared(context->m_nFill);
  const ULONG taken = Min(bytes, fill);
  const ULONG n = taken - taken % blockAlign;
  if (n != 0) {
    audio_ring::CopyOutOfRing(context, context->m_nReadOffset, buffer, n);
    context->m_nReadOffset = (context->m_nReadOffset + n) % context->m_nRingSize;
    StoreShared(context->m_nFill, fill - n);
  }
  KeReleaseSpinLock(&context->m_RingLock, irql);
  return n;
}

}  // namespace forms
