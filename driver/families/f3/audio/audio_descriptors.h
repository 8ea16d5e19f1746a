// Board family 3's audio filter descriptors: the one-input model's "HDAudio" filters, one entry per board index,
// every entry naming the embedded audio of video channel 0.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f3/audio/audio_family.h"
#include "driver/forms/audio/audio_descriptors.h"
#include "driver/lib/ks/descriptor_set.h"

namespace family3 {

constexpr ULONG kAudioPinCount = forms::kAudioPinCount;  // capture pin, bridge pin
constexpr ULONG kAudioCapturePinId = AudioFamily::kAudioCapturePinId;
// Filters are numbered across up to four boards of the one-input model by their board index.
constexpr ULONG kAudioFilterCount = 4;

// Writable, as the class driver's descriptors are.
extern DescriptorSet<KSFILTER_DESCRIPTOR, kAudioFilterCount> AudioFilterDescriptors;

}  // namespace family3
