// Board family 8's video pins: the pin forms over family 8's description, and the capture and preview pin
// descriptors.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f8/video/video_family.h"
#include "driver/families/f8/video/video_filter.h"
#include "driver/forms/video/video_pin.h"

extern template class forms::CCapturePinBase<family8::VideoFamily>;
extern template class forms::CVideoCapturePin<family8::VideoFamily>;

namespace family8 {

using CVideoCapturePin = forms::CVideoCapturePin<VideoFamily>;

extern const KSPIN_DESCRIPTOR_EX VideoPinDescriptors[VideoFamily::kVideoPinCount];

}  // namespace family8
