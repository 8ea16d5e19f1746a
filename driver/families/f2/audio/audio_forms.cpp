// The audio forms compiled once for board family 2: its audio filter, capture pin, ring and timer.
#include "driver/families/f2/audio/audio_capture.h"
#include "driver/forms/audio/audio_filter_impl.h"
#include "driver/forms/audio/audio_pin_impl.h"
#include "driver/forms/audio/audio_ring_impl.h"
#include "driver/forms/audio/audio_timer_impl.h"

namespace forms {

using family2::AudioFamily;
using Context = AudioCaptureContext<AudioFamily>;
using PinContext = AudioPinContext<AudioFamily>;

// An explicit instantiation emits the function's code here, so the template's body must be visible
// from the impl headers above, and an unqualified name like this one must be instantiated in the
// template's own namespace, forms.
template NTSTATUS AudioFilterCreate<AudioFamily>(PKSFILTER, PIRP);
template void InitAudioCaptureContext<AudioFamily>(Context*, PKSFILTER);
// Takes PVOID rather than Context*, the signature kernel streaming expects of an object bag's free
// routine.
template void FreeAudioCaptureContext<AudioFamily>(PVOID);
template void DeleteAudioCaptureContext<AudioFamily>(Context*, bool);
template NTSTATUS AudioFilterDispatchProcess<AudioFamily>(PKSFILTER, PKSPROCESSPIN_INDEXENTRY);
template NTSTATUS AudioFilterProcess<AudioFamily>(Context*, PKSPROCESSPIN_INDEXENTRY);
template ULONG FindFreeAudioSlot<AudioFamily>(Context*);
template LONG AttachAudioSlot<AudioFamily>(Context*, ULONG);
template void DetachAudioSlot<AudioFamily>(Context*);
template void StartAudioCapture<AudioFamily>(Context*);
template void StopAudioCapture<AudioFamily>(Context*);
template void AudioTimerTick<AudioFamily>(Context*);
// The header's AudioTimerDpc constant holds this instantiation's address; the four parameters must
// keep the KDEFERRED_ROUTINE shape.
template void AudioTimerDpc<AudioFamily>(PKDPC, PVOID, PVOID, PVOID);
template NTSTATUS AllocAudioRing<AudioFamily>(Context*);
template void FreeAudioRing<AudioFamily>(Context*);
template ULONG FillAudioRing<AudioFamily>(Context*);
template ULONG ReadAudioRing<AudioFamily>(Context*, PUCHAR, ULONG);
template NTSTATUS AudioPinCreate<AudioFamily>(PKSPIN, PIRP);
template void FreeAudioPinContext<AudioFamily>(PVOID);
// In the kernel streaming dispatch signature the target state comes before the current one: pause
// to run arrives as KSSTATE_RUN, KSSTATE_PAUSE. Both have the same type, so the compiler won't
// catch a swap.
template NTSTATUS AudioPinDispatchSetDeviceState<AudioFamily>(PKSPIN, KSSTATE, KSSTATE);
template NTSTATUS AudioPinSetDeviceState<AudioFamily>(PinContext*, KSSTATE, KSSTATE);
template void AudioPinProcess<AudioFamily>(PinContext*, PKSPROCESSPIN);

}  // namespace forms
