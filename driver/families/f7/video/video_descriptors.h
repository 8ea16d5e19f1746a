// Board family 7's eight video filter descriptors ("HDVideoN" with N = channel + 8 x board index + 1), which its
// filter factories publish.
#pragma once

#include "driver/families/f7/video/video_family.h"
#include "driver/lib/ks/descriptor_set.h"

namespace family7 {

extern DescriptorSet<KSFILTER_DESCRIPTOR, kMaxVideoChannels> VideoFilterDescriptors;

}  // namespace family7
