// Board family 3's video pins: the pin forms over family 3's description, and the capture and preview pin
// descriptors.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f3/video/video_family.h"
#include "driver/families/f3/video/video_filter.h"
#include "driver/forms/video/video_pin.h"

extern template class forms::CCapturePinBase<family3::VideoFamily>;
extern template class forms::CVideoCapturePin<family3::VideoFamily>;

namespace family3 {

using CVideoCapturePin = forms::CVideoCapturePin<VideoFamily>;

extern const KSPIN_DESCRIPTOR_EX VideoPinDescriptors[VideoFamily::kVideoPinCount];

}  // namespace family3
