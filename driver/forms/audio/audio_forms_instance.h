// The audio forms compiled for one board family: a family's audio_forms.cpp includes this and names its audio
// description once, so that its filters, pins, ring and timer exist in the driver image.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/audio/audio_capture.h"
#include "driver/forms/audio/audio_filter_impl.h"
#include "driver/forms/audio/audio_pin_impl.h"
#include "driver/forms/audio/audio_ring_impl.h"
#include "driver/forms/audio/audio_timer_impl.h"

// Instantiates every audio form over `Family` (a name without commas, such as the family's AudioFamily); used at
// namespace scope, once per family.
#define OSTREL_AUDIO_FORMS(Family)                                                                                    \
  template NTSTATUS forms::AudioFilterCreate<Family>(PKSFILTER, PIRP);                                                \
  template void forms::InitAudioCaptureContext<Family>(forms::AudioCaptureContext<Family>*, PKSFILTER);               \
  template void forms::FreeAudioCaptureContext<Family>(PVOID);                                                        \
  template void forms::DeleteAudioCaptureContext<Family>(forms::AudioCaptureContext<Family>*, bool);                  \
  template NTSTATUS forms::AudioFilterDispatchProcess<Family>(PKSFILTER, PKSPROCESSPIN_INDEXENTRY);                   \
  template NTSTATUS forms::AudioFilterProcess<Family>(forms::AudioCaptureContext<Family>*, PKSPROCESSPIN_INDEXENTRY); \
  template ULONG forms::FindFreeAudioSlot<Family>(forms::AudioCaptureContext<Family>*);                               \
  template LONG forms::AttachAudioSlot<Family>(forms::AudioCaptureContext<Family>*, ULONG);                           \
  template void forms::DetachAudioSlot<Family>(forms::AudioCaptureContext<Family>*);                                  \
  template void forms::StartAudioCapture<Family>(forms::AudioCaptureContext<Family>*);                                \
  template void forms::StopAudioCapture<Family>(forms::AudioCaptureContext<Family>*);                                 \
  template void forms::AudioTimerTick<Family>(forms::AudioCaptureContext<Family>*);                                   \
  template void forms::AudioTimerDpc<Family>(PKDPC, PVOID, PVOID, PVOID);                                             \
  template NTSTATUS forms::AllocAudioRing<Family>(forms::AudioCaptureContext<Family>*);                               \
  template void forms::FreeAudioRing<Family>(forms::AudioCaptureContext<Family>*);                                    \
  template ULONG forms::FillAudioRing<Family>(forms::AudioCaptureContext<Family>*);                                   \
  template ULONG forms::ReadAudioRing<Family>(forms::AudioCaptureContext<Family>*, PUCHAR, ULONG);                    \
  template NTSTATUS forms::AudioPinCreate<Family>(PKSPIN, PIRP);                                                      \
  template void forms::FreeAudioPinContext<Family>(PVOID);                                                            \
  template NTSTATUS forms::AudioPinDispatchSetDeviceState<Family>(PKSPIN, KSSTATE, KSSTATE);                          \
  template NTSTATUS forms::AudioPinSetDeviceState<Family>(forms::AudioPinContext<Family>*, KSSTATE, KSSTATE);         \
  template void forms::AudioPinProcess<Family>(forms::AudioPinContext<Family>*, PKSPROCESSPIN)
