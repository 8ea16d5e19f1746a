// Board family 6's video pin: the pin forms over family 6's description, and the descriptor of the one capture pin
// each of its filters offers.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f6/video/video_family.h"
#include "driver/families/f6/video/video_filter.h"
#include "driver/forms/video/video_pin.h"

extern template class forms::CCapturePinBase<family6::VideoFamily>;
extern template class forms::CVideoCapturePin<family6::VideoFamily>;

namespace family6 {

using CVideoCapturePin = forms::CVideoCapturePin<VideoFamily>;

extern const KSPIN_DESCRIPTOR_EX VideoPinDescriptors[VideoFamily::kVideoPinCount];

}  // namespace family6
