// Board family 5's video pins: the pin forms over family 5's description, and the capture and preview pin
// descriptors.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f5/video/video_family.h"
#include "driver/families/f5/video/video_filter.h"
#include "driver/forms/video/video_pin.h"

extern template class forms::CCapturePinBase<family5::VideoFamily>;
extern template class forms::CVideoCapturePin<family5::VideoFamily>;

namespace family5 {

using CVideoCapturePin = forms::CVideoCapturePin<VideoFamily>;

extern const KSPIN_DESCRIPTOR_EX VideoPinDescriptors[VideoFamily::kVideoPinCount];

}  // namespace family5
