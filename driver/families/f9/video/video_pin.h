// Board family 9's video pins: the pin forms over family 9's description, and the capture and preview pin
// descriptors.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f9/video/video_family.h"
#include "driver/families/f9/video/video_filter.h"
#include "driver/forms/video/video_pin.h"

extern template class forms::CCapturePinBase<family9::VideoFamily>;
extern template class forms::CVideoCapturePin<family9::VideoFamily>;

namespace family9 {

using CVideoCapturePin = forms::CVideoCapturePin<VideoFamily>;

extern const KSPIN_DESCRIPTOR_EX VideoPinDescriptors[VideoFamily::kVideoPinCount];

}  // namespace family9
