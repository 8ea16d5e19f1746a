// Board family 2's audio capture: the audio forms over family 2's description, under the names its filters and
// descriptors use.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f2/audio/audio_family.h"
#include "driver/forms/audio/audio_capture.h"

namespace family2 {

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

// The timer's DPC routine for family 2's audio filters.
inline constexpr PKDEFERRED_ROUTINE AudioTimerDpc = forms::AudioTimerDpc<AudioFamily>;

}  // namespace family2
