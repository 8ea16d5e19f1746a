// Board family 4's video pins: the pin forms over family 4's description, and the capture and preview pin
// descriptors.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f4/video/video_family.h"
#include "driver/families/f4/video/video_filter.h"
#include "driver/forms/video/video_pin.h"

extern template class forms::CCapturePinBase<family4::VideoFamily>;
extern template class forms::CVideoCapturePin<family4::VideoFamily>;

namespace family4 {

using CVideoCapturePin = forms::CVideoCapturePin<VideoFamily>;

extern const KSPIN_DESCRIPTOR_EX VideoPinDescriptors[VideoFamily::kVideoPinCount];

}  // namespace family4
