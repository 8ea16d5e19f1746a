// The audio capture pin: creation, its state changes (slot and clock at ACQUIRE, capture from PAUSE) and its
// processing into stream buffers. Included only by a family's instantiation file.
#pragma once

#include "driver/common/shared_word.h"
#include "driver/forms/audio/audio_capture.h"

namespace forms {
namespace audio_pin {

template <class Family>
void ReleaseClock(AudioPinContext<Family>* context) {
  if (context->m_pClock == nullptr) return;
  context->m_pClock->Release();
  context->m_pClock = nullptr;
}

}  // namespace audio_pin

template <class Family>
void FreeAudioPinContext(PVOID context) {
  ExFreePoolWithTag(context, Family::kPinTag);
}

template <class Family>
NTSTATUS AudioPinCreate(PKSPIN pin, PIRP irp) {
  auto* context = static_cast<AudioPinContext<Family>*>(
      ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(AudioPinContext<Family>), Family::kPinTag));
  if (context == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  RtlZeroMemory(context, sizeof *context);
  context->m_pClock = nullptr;
  context->m_pKsPin = pin;
  context->m_pFilterContext = static_cast<AudioCaptureContext<Family>*>(KsPinGetParentFilter(pin)->Context);
  context->m_nState = KSSTATE_STOP;
  context->m_pDevice = static_cast<typename Family::Device*>(KsPinGetDevice(pin)->Context);
  NTSTATUS status = Family::AudioReads::ValidateAudioFormat(*context, pin);
  if (NT_SUCCESS(status)) status = KsAddItemToObjectBag(pin->Bag, context, FreeAudioPinContext<Family>);
  if (!NT_SUCCESS(status)) {
    FreeAudioPinContext<Family>(context);
    return status;
  }
  pin->Context = context;
  return STATUS_SUCCESS;
}

template <class Family>
NTSTATUS AudioPinSetDeviceState(AudioPinContext<Family>* context, KSSTATE to, KSSTATE from) {
  AudioCaptureContext<Family>* filter = context->m_pFilterContext;
  if (to == KSSTATE_STOP) {
    audio_pin::ReleaseClock(context);
    // A pin that steps back from ACQUIRE without having streamed gives its slot back here, so the next ACQUIRE
    // does not take a second one (a stop of the capture has already given back a slot that streamed).
    if (from == KSSTATE_ACQUIRE) DetachAudioSlot(filter);
  } else if (to == KSSTATE_ACQUIRE && from == KSSTATE_STOP) {
    if (HasHardwareChannel(filter)) {
      const ULONG slot = FindFreeAudioSlot(filter);
      const bool attached = slot != Family::kNoSlot && AttachAudioSlot(filter, slot) == 0;
      // A filter that captured before goes on without a slot and delivers silence.
      if (!attached && filter->m_nCaptureState == kCaptureNeverStarted) return STATUS_INSUFFICIENT_RESOURCES;
    }
    if (!NT_SUCCESS(KsPinGetReferenceClockInterface(context->m_pKsPin, &context->m_pClock))) context->m_pClock = nullptr;
  } else if (to == KSSTATE_ACQUIRE && from == KSSTATE_PAUSE) {
    StopAudioCapture(filter);
  } else if (to == KSSTATE_PAUSE && from == KSSTATE_ACQUIRE) {
    StartAudioCapture(filter);
  }
  StoreShared(context->m_nState, static_cast<LONG>(to));
  return STATUS_SUCCESS;
}

template <class Family>
NTSTATUS AudioPinDispatchSetDeviceState(PKSPIN pin, KSSTATE to, KSSTATE from) {
  return AudioPinSetDeviceState(static_cast<AudioPinContext<Family>*>(pin->Context), to, from);
}

template <class Family>
void AudioPinProcess(AudioPinContext<Family>* context, PKSPROCESSPIN processPin) {
  const ULONG available = processPin->BytesAvailable;
  if (available == 0) return;
  using Reads = typename Family::AudioReads;
  processPin->BytesUsed =
      Reads::Read(context->m_pFilterContext, *context, static_cast<PUCHAR>(processPin->Data), available);
  processPin->Terminate = Reads::Completes(processPin->BytesUsed, available, context->m_pDevice->IsLost());
  if (context->m_pClock == nullptr) return;
  const LONGLONG time = context->m_pClock->GetTime();
  PKSSTREAM_HEADER header = processPin->StreamPointer->StreamHeader;
  header->OptionsFlags |= KSSTREAM_HEADER_OPTIONSF_TIMEVALID;
  header->PresentationTime.Time = time;
  header->PresentationTime.Numerator = 1;
  header->PresentationTime.Denominator = 1;
}

}  // namespace forms
