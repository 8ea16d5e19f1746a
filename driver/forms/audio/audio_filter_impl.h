// The audio filter's context: creation and freeing with the filter's object bag, its client slot of the channel,
// and the filter's processing, which serves the capture pin. Included only by a family's instantiation file.
#pragma once

#include "driver/common/shared_word.h"
#include "driver/forms/audio/audio_capture.h"

namespace forms {

template <class Family>
void InitAudioCaptureContext(AudioCaptureContext<Family>* context, PKSFILTER filter) {
  context->m_pKsFilter = filter;
  context->m_pDevice = static_cast<typename Family::Device*>(KsFilterGetDevice(filter)->Context);
  const KSCOMPONENTID* componentId = filter->Descriptor->ComponentId;
  context->m_nComponentVersion = componentId != nullptr ? componentId->Version : 0;
  context->m_nHardwareChannel = context->m_nComponentVersion >= 1 && context->m_nComponentVersion <= Family::kAudioChannels
                                    ? static_cast<LONG>(context->m_nComponentVersion) - 1
                                    : 0;
  context->m_bStop = 0;
  context->m_nSlot = Family::kNoSlot;
  context->m_bSlotAttached = 0;
  context->m_nCaptureState = kCaptureNeverStarted;
  context->m_bTickBusy = 0;
  context->m_pRing = nullptr;
  context->m_nRingSize = 0;
  context->m_nReadOffset = 0;
  context->m_nWriteOffset = 0;
  context->m_nFill = 0;
  KeInitializeSpinLock(&context->m_RingLock);
  context->m_nChunkIndex = 0;
  context->m_nChunkRemaining = 0;
  KeInitializeDpc(&context->m_TimerDpc, AudioTimerDpc<Family>, context);
  KeInitializeEvent(&context->m_TickIdleEvent, NotificationEvent, FALSE);
  KeInitializeTimer(&context->m_Timer);
}

template <class Family>
void DeleteAudioCaptureContext(AudioCaptureContext<Family>* context, bool freeContext) {
  if (context->m_nCaptureState == kCaptureRunning) StopAudioCapture(context);
  // A tick that had begun when the timer was cancelled may still be leaving (it touches only the busy word and the
  // idle event): wait for it before the memory goes.
  KeFlushQueuedDpcs();
  FreeAudioRing(context);
  if (freeContext) ExFreePoolWithTag(context, Family::kFilterContextTag);
}

template <class Family>
void FreeAudioCaptureContext(PVOID context) {
  DeleteAudioCaptureContext(static_cast<AudioCaptureContext<Family>*>(context), true);
}

template <class Family>
NTSTATUS AudioFilterCreate(PKSFILTER filter, PIRP irp) {
  auto* context = static_cast<AudioCaptureContext<Family>*>(
      ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(AudioCaptureContext<Family>), Family::kFilterContextTag));
  if (context == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  RtlZeroMemory(context, sizeof *context);
  InitAudioCaptureContext(context, filter);
  const NTSTATUS status = KsAddItemToObjectBag(filter->Bag, context, FreeAudioCaptureContext<Family>);
  if (!NT_SUCCESS(status)) {
    DeleteAudioCaptureContext(context, true);
    return status;
  }
  filter->Context = context;
  return STATUS_SUCCESS;
}

// Finds a free slot of the channel and claims it in the same step under the slot's lock, so that two filters of
// one channel never take the same slot: the claim is the allocated flag, which AllocAudioBuffer keeps (or clears
// when it fails) and the delivery skips while the slot has no buffers yet.
template <class Family>
ULONG FindFreeAudioSlot(AudioCaptureContext<Family>* context) {
  if (!HasHardwareChannel(context)) return Family::kNoSlot;
  auto* device = context->m_pDevice;
  const ULONG a = static_cast<ULONG>(context->m_nHardwareChannel);
  auto& slots = Family::AudioSlotsOf(device, a);
  for (ULONG slot = 0; slot < Family::kSlotsPerChannel; ++slot) {
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(Family::AudioSlotLock(device, a, slot), &lock);
    // Read without the lock by another filter's stop (whether the channel has other clients): one untorn store.
    const bool free = LoadShared(slots.Allocated[slot]) == 0;
    if (free) StoreShared(slots.Allocated[slot], 1);
    KeReleaseInStackQueuedSpinLock(&lock);
    if (free) return slot;
  }
  return Family::kNoSlot;
}

template <class Family>
LONG AttachAudioSlot(AudioCaptureContext<Family>* context, ULONG slot) {
  if (slot >= Family::kSlotsPerChannel || !HasHardwareChannel(context)) {
    StoreShared(context->m_nSlot, static_cast<LONG>(Family::kNoSlot));
    return -1;
  }
  // A failed allocation gives the slot back (AllocAudioBuffer releases it): no index of it stays here.
  if (context->m_pDevice->AllocAudioBuffer(static_cast<ULONG>(context->m_nHardwareChannel), slot) != 0) {
    StoreShared(context->m_nSlot, static_cast<LONG>(Family::kNoSlot));
    return -1;
  }
  context->m_nChunkIndex = 0;
  context->m_nChunkRemaining = 0;
  StoreShared(context->m_nSlot, static_cast<LONG>(slot));
  context->m_bSlotAttached = 1;
  return 0;
}

// Gives the attached slot's buffers back to the channel and forgets the slot. No tick may run (the capture is
// stopped), so nothing reads the slot meanwhile.
template <class Family>
void DetachAudioSlot(AudioCaptureContext<Family>* context) {
  if (!context->m_bSlotAttached) return;
  const ULONG slot = static_cast<ULONG>(LoadShared(context->m_nSlot));
  context->m_pDevice->ReleaseAudioBuffer(static_cast<ULONG>(context->m_nHardwareChannel), slot);
  context->m_bSlotAttached = 0;
  StoreShared(context->m_nSlot, static_cast<LONG>(Family::kNoSlot));
}

template <class Family>
NTSTATUS AudioFilterProcess(AudioCaptureContext<Family>* context, PKSPROCESSPIN_INDEXENTRY index) {
  const KSPROCESSPIN_INDEXENTRY& capture = index[Family::kAudioCapturePinId];
  if (capture.Count == 0 || capture.Pins == nullptr || capture.Pins[0] == nullptr) return STATUS_PENDING;
  PKSPROCESSPIN processPin = capture.Pins[0];
  auto* pin = static_cast<AudioPinContext<Family>*>(processPin->Pin->Context);
  if (pin != nullptr && LoadShared(pin->m_nState) == KSSTATE_RUN) AudioPinProcess(pin, processPin);
  return STATUS_PENDING;
}

template <class Family>
NTSTATUS AudioFilterDispatchProcess(PKSFILTER filter, PKSPROCESSPIN_INDEXENTRY index) {
  return AudioFilterProcess(static_cast<AudioCaptureContext<Family>*>(filter->Context), index);
}

}  // namespace forms
