// Board family 5's audio filter descriptors: the "HDAudio" filters of up to four boards of four inputs, entry n
// naming the embedded audio of video channel n mod 4.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f5/audio/audio_family.h"
#include "driver/forms/audio/audio_descriptors.h"
#include "driver/lib/ks/descriptor_set.h"

namespace family5 {

constexpr ULONG kAudioPinCount = forms::kAudioPinCount;  // capture pin, bridge pin
constexpr ULONG kAudioCapturePinId = AudioFamily::kAudioCapturePinId;
// Filters are numbered across up to four boards by their board index: channel + 4 x board index.
constexpr ULONG kAudioFilterCount = 16;

// Writable, as the class driver's descriptors are.
extern DescriptorSet<KSFILTER_DESCRIPTOR, kAudioFilterCount> AudioFilterDescriptors;

}  // namespace family5
