// Board family 2's video pins: the pin forms over family 2's description, and the capture and preview pin
// descriptors.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f2/video/video_family.h"
#include "driver/families/f2/video/video_filter.h"
#include "driver/forms/video/video_pin.h"

extern template class forms::CCapturePinBase<family2::VideoFamily>;
extern template class forms::CVideoCapturePin<family2::VideoFamily>;

namespace family2 {

using CVideoCapturePin = forms::CVideoCapturePin<VideoFamily>;

extern const KSPIN_DESCRIPTOR_EX VideoPinDescriptors[VideoFamily::kVideoPinCount];

}  // namespace family2
