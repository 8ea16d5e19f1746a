// Board family 1's video pins: the pin forms over family 1's description, and the capture and preview pin
// descriptors.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f1/video/video_family.h"
#include "driver/families/f1/video/video_filter.h"
#include "driver/forms/video/output_geometry.h"
#include "driver/forms/video/video_pin.h"

extern template class forms::CCapturePinBase<family1::VideoFamily>;
extern template class forms::CVideoCapturePin<family1::VideoFamily>;

namespace family1 {

using CVideoCapturePin = forms::CVideoCapturePin<VideoFamily>;
using forms::kOutputNv12;
using forms::kOutputRgb;
using forms::kOutputYuy2;

extern const KSPIN_DESCRIPTOR_EX VideoPinDescriptors[VideoFamily::kVideoPinCount];

}  // namespace family1
