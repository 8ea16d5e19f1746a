// Board family 6's audio filter descriptors: the "HDAudio" filters of up to four boards of eight inputs, entry n
// naming the embedded audio of video channel n mod 8.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f6/audio/audio_family.h"
#include "driver/forms/audio/audio_descriptors.h"
#include "driver/lib/ks/descriptor_set.h"

namespace family6 {

constexpr ULONG kAudioPinCount = forms::kAudioPinCount;  // capture pin, bridge pin
constexpr ULONG kAudioCapturePinId = AudioFamily::kAudioCapturePinId;
// Filters are numbered across up to four boards by their board index: channel + 8 x board index.
constexpr ULONG kAudioFilterCount = 32;

// Writable, as the class driver's descriptors are.
extern DescriptorSet<KSFILTER_DESCRIPTOR, kAudioFilterCount> AudioFilterDescriptors;

}  // namespace family6
