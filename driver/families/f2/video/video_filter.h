// Board family 2's video filter: the filter form over family 2's description, and its sixteen filter descriptors.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f2/video/video_family.h"
#include "driver/forms/video/video_filter.h"
#include "driver/lib/ks/descriptor_set.h"

extern template struct forms::CVideoCaptureFilter<family2::VideoFamily>;

namespace family2 {

using CVideoCaptureFilter = forms::CVideoCaptureFilter<VideoFamily>;

// Sixteen identical entries, writable as the class driver's descriptors are; every filter serves channel 0, and the
// board's filter factory takes entry 0.
constexpr ULONG kVideoFilterDescriptorCount = 16;
extern DescriptorSet<KSFILTER_DESCRIPTOR, kVideoFilterDescriptorCount> VideoFilterDescriptors;

}  // namespace family2
