// Board family 5's video filter: the filter form over family 5's description, and its four filter descriptors.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f5/video/video_family.h"
#include "driver/forms/video/video_filter.h"
#include "driver/lib/ks/descriptor_set.h"

extern template struct forms::CVideoCaptureFilter<family5::VideoFamily>;

namespace family5 {

using CVideoCaptureFilter = forms::CVideoCaptureFilter<VideoFamily>;

// Writable, as the class driver's descriptors are; entry ch is video channel ch's filter.
extern DescriptorSet<KSFILTER_DESCRIPTOR, VideoFamily::kMaxVideoChannels> VideoFilterDescriptors;

}  // namespace family5
