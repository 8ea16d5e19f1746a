// Board family 1's audio filter descriptors: the sets for boards with four, two and one video channels, and the
// line-in set, each entry naming its hardware audio channel in its component Version.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f1/audio/audio_family.h"
#include "driver/forms/audio/audio_descriptors.h"
#include "driver/lib/ks/descriptor_set.h"

namespace family1 {

constexpr ULONG kAudioPinCount = forms::kAudioPinCount;  // capture pin, bridge pin
constexpr ULONG kAudioCapturePinId = AudioFamily::kAudioCapturePinId;
// Filters are numbered across up to four boards: a set holds four entries per video channel of the board.
constexpr ULONG kNumberedBoards = 4;
constexpr ULONG kLineInFilterCount = kNumberedBoards;  // one per board index

// Writable, as the class driver's descriptors are.
extern DescriptorSet<KSFILTER_DESCRIPTOR, kNumberedBoards * 4> AudioFilterDescriptors16;
extern DescriptorSet<KSFILTER_DESCRIPTOR, kNumberedBoards * 2> AudioFilterDescriptors8;
extern DescriptorSet<KSFILTER_DESCRIPTOR, kNumberedBoards * 1> AudioFilterDescriptors4;
extern DescriptorSet<KSFILTER_DESCRIPTOR, kLineInFilterCount> LineInFilterDescriptors;

// Entry n of the set for a board with `videoChannels` video channels (1: the 4-set, 2: the 8-set, else the
// 16-set); null when n lies beyond the set.
KSFILTER_DESCRIPTOR* AudioFilterDescriptorFor(ULONG videoChannels, ULONG n);

}  // namespace family1
