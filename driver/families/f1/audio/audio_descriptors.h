// Board family 1's audio filter descriptors: the sets for boards with four, two and one video channels, and the
// line-in set, each entry naming its hardware audio channel in its component Version.
#pragma once

#include "driver/common/kernel.h"

namespace family1 {

constexpr ULONG kAudioPinCount = 2;  // capture pin, bridge pin
constexpr ULONG kAudioCapturePinId = 0;
constexpr ULONG kLineInFilterCount = 4;  // one per board index

// Writable, as the class driver's descriptors are.
extern KSFILTER_DESCRIPTOR AudioFilterDescriptors16[16];
extern KSFILTER_DESCRIPTOR AudioFilterDescriptors8[8];
extern KSFILTER_DESCRIPTOR AudioFilterDescriptors4[4];
extern KSFILTER_DESCRIPTOR LineInFilterDescriptors[kLineInFilterCount];

// Entry n of the set for a board with `videoChannels` video channels (1: the 4-set, 2: the 8-set, else the
// 16-set); null when n lies beyond the set.
KSFILTER_DESCRIPTOR* AudioFilterDescriptorFor(ULONG videoChannels, ULONG n);

}  // namespace family1
