// Board family 9's video filter: the filter form over family 9's description, and its four filter descriptors.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f9/video/video_family.h"
#include "driver/forms/video/video_filter.h"
#include "driver/lib/ks/descriptor_set.h"

extern template struct forms::CVideoCaptureFilter<family9::VideoFamily>;

namespace family9 {

using CVideoCaptureFilter = forms::CVideoCaptureFilter<VideoFamily>;

// Writable, as the class driver's descriptors are; entry ch is video channel ch's filter.
extern DescriptorSet<KSFILTER_DESCRIPTOR, VideoFamily::kMaxVideoChannels> VideoFilterDescriptors;

}  // namespace family9
