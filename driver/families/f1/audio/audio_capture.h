// Board family 1's audio capture: the audio forms over family 1's description under family 1's names, through which
// the audio suites drive the forms.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f1/audio/audio_family.h"
#include "driver/forms/audio/audio_capture.h"

namespace family1 {

using AudioCaptureContext = forms::AudioCaptureContext<AudioFamily>;

using forms::kCaptureNeverStarted;
using forms::kCaptureStopped;

using forms::AllocAudioRing;
using forms::AttachAudioSlot;
using forms::AudioPinIntersectHandler;
using forms::AudioPinSetDataFormat;
using forms::AudioTimerTick;
using forms::DetachAudioSlot;
using forms::FillAudioRing;
using forms::FindFreeAudioSlot;
using forms::FreeAudioRing;
using forms::ReadAudioRing;
using forms::StartAudioCapture;
using forms::StopAudioCapture;

// The timer's DPC routine for family 1's audio filters.
inline constexpr PKDEFERRED_ROUTINE AudioTimerDpc = forms::AudioTimerDpc<AudioFamily>;

}  // namespace family1
