// Board family 2's audio filter descriptors: sixteen "HDAudio" entries for the embedded audio of channel 0 and
// sixteen "LineIn" entries for the line-in, one entry per filter number.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f2/audio/audio_family.h"
#include "driver/forms/audio/audio_descriptors.h"
#include "driver/lib/ks/descriptor_set.h"

namespace family2 {

constexpr ULONG kAudioPinCount = forms::kAudioPinCount;  // capture pin, bridge pin
constexpr ULONG kAudioCapturePinId = AudioFamily::kAudioCapturePinId;
// Filters are numbered across boards by their board index: one number per board.
constexpr ULONG kAudioFilterCount = 16;
constexpr ULONG kLineInFilterCount = 16;

// Writable, as the class driver's descriptors are.
extern DescriptorSet<KSFILTER_DESCRIPTOR, kAudioFilterCount> AudioFilterDescriptors;
extern DescriptorSet<KSFILTER_DESCRIPTOR, kLineInFilterCount> LineInFilterDescriptors;

}  // namespace family2
