// Board family 4's audio filter descriptors: the "HDAudio" filters of two-input boards, two entries per board
// index, entry n naming the embedded audio of video channel n mod 2.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f4/audio/audio_family.h"
#include "driver/forms/audio/audio_descriptors.h"
#include "driver/lib/ks/descriptor_set.h"

namespace family4 {

constexpr ULONG kAudioPinCount = forms::kAudioPinCount;  // capture pin, bridge pin
constexpr ULONG kAudioCapturePinId = AudioFamily::kAudioCapturePinId;
// Filters are numbered across up to four boards by their board index, two per board.
constexpr ULONG kAudioFilterCount = 4 * kEmbeddedAudioChannels;

// Writable, as the class driver's descriptors are.
extern DescriptorSet<KSFILTER_DESCRIPTOR, kAudioFilterCount> AudioFilterDescriptors;

}  // namespace family4
