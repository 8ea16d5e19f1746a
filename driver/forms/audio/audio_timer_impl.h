// Starting and stopping an audio filter's capture, and its 10 ms timer tick, which moves the slot's chunks into the
// ring and triggers processing once the ring holds a whole unit. Included only by a family's instantiation file.
#pragma once

#include "driver/common/shared_word.h"
#include "driver/forms/audio/audio_capture.h"

namespace forms {
namespace audio_timer {

// Whether a client slot of the channel other than this context's is allocated (or claimed).
template <class Family>
bool OtherSlotAllocated(const AudioCaptureContext<Family>* context) {
  const auto& slots = Family::AudioSlotsOf(context->m_pDevice, static_cast<ULONG>(context->m_nHardwareChannel));
  const LONG own = context->m_bSlotAttached ? LoadShared(context->m_nSlot) : static_cast<LONG>(Family::kNoSlot);
  for (ULONG slot = 0; slot < Family::kSlotsPerChannel; ++slot)
    if (static_cast<LONG>(slot) != own && LoadShared(slots.Allocated[slot])) return true;
  return false;
}

// The stop flag as a tick must see it after changing its busy word (and a stop its busy word after setting the
// flag): the full barrier keeps each side from reading before its own write is visible to the other.
template <class Family>
LONG StopRequested(AudioCaptureContext<Family>* context) {
  KeMemoryBarrier();
  return LoadShared(context->m_bStop);
}

// Ends a tick: the busy word drops first and the idle event is set after it, so a stop that saw the word set always
// gets the event afterwards.
template <class Family>
void EndTick(AudioCaptureContext<Family>* context) {
  InterlockedExchange(&context->m_bTickBusy, 0);
  if (StopRequested(context)) KeSetEvent(&context->m_TickIdleEvent, IO_NO_INCREMENT, FALSE);
}

}  // namespace audio_timer

template <class Family>
void StartAudioCapture(AudioCaptureContext<Family>* context) {
  if (context->m_nCaptureState == kCaptureRunning) return;
  if (HasHardwareChannel(context)) {
    const ULONG channel = static_cast<ULONG>(context->m_nHardwareChannel);
    context->m_pDevice->EnterAudioChannelGate(channel);
    context->m_pDevice->StartAudioChannel(channel);
    context->m_pDevice->LeaveAudioChannelGate(channel);
  }
  context->m_nCaptureState = kCaptureRunning;
  // A tick of the previous run that began as that run stopped relies on the stop flag to leave the slot and the
  // ring alone: let it finish before the flag clears.
  KeFlushQueuedDpcs();
  InterlockedExchange(&context->m_bStop, 0);
  AllocAudioRing(context);  // without a ring every ring routine does nothing: the stream carries no data
  ExSetTimerResolution(kAudioTimerResolution, TRUE);
  FillAudioRing(context);
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>(kAudioTickPeriodMs) * 10000;  // 10 ms from now, in 100 ns units
  KeSetTimerEx(&context->m_Timer, due, kAudioTickPeriodMs, &context->m_TimerDpc);
}

template <class Family>
void StopAudioCapture(AudioCaptureContext<Family>* context) {
  if (InterlockedExchange(&context->m_bStop, 1) != 0) return;
  KeCancelTimer(&context->m_Timer);
  KeRemoveQueueDpc(&context->m_TimerDpc);
  // Wait until no tick runs. The event is cleared before the busy word is read: a tick that is still busy then
  // sets the event after it drops the word (EndTick), so the wait always ends; a tick that starts later sees the
  // stop flag and leaves without touching the slot or the ring.
  for (;;) {
    KeClearEvent(&context->m_TickIdleEvent);
    KeMemoryBarrier();
    if (LoadShared(context->m_bTickBusy) == 0) break;
    KeWaitForSingleObject(&context->m_TickIdleEvent, Executive, KernelMode, FALSE, nullptr);
  }
  KeSetEvent(&context->m_TickIdleEvent, IO_NO_INCREMENT, FALSE);
  ExSetTimerResolution(kAudioTimerResolution, FALSE);

  if (HasHardwareChannel(context)) {
    // Another filter's start waits until this decision and the stop it leads to are complete.
    const ULONG channel = static_cast<ULONG>(context->m_nHardwareChannel);
    context->m_pDevice->EnterAudioChannelGate(channel);
    if (!audio_timer::OtherSlotAllocated(context)) context->m_pDevice->StopAudioChannel(channel);
    context->m_pDevice->LeaveAudioChannelGate(channel);
  }
  context->m_nCaptureState = kCaptureStopped;
  KIRQL irql = KeAcquireSpinLockRaiseToDpc(&context->m_RingLock);
  context->m_nReadOffset = 0;
  context->m_nWriteOffset = 0;
  StoreShared(context->m_nFill, 0);
  KeReleaseSpinLock(&context->m_RingLock, irql);
  DetachAudioSlot(context);
}

template <class Family>
void AudioTimerTick(AudioCaptureContext<Family>* context) {
  if (InterlockedCompareExchange(&context->m_bTickBusy, 1, 0) != 0) return;  // another tick is running
  if (audio_timer::StopRequested(context)) {
    audio_timer::EndTick(context);
    return;
  }
  FillAudioRing(context);
  // A board that is gone or stopped sends no more audio: processing still runs each tick, so the application's
  // queued buffers come back (as silence) instead of waiting for ever.
  if (LoadShared(context->m_nFill) >= kAudioUnitBytes || context->m_pDevice->IsLost())
    KsFilterAttemptProcessing(context->m_pKsFilter, FALSE);
  audio_timer::EndTick(context);
}

template <class Family>
void AudioTimerDpc(PKDPC dpc, PVOID context, PVOID systemArgument1, PVOID systemArgument2) {
  AudioTimerTick(static_cast<AudioCaptureContext<Family>*>(context));
}

}  // namespace forms
