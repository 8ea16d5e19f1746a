// Board family 8's choices in the shared video forms that need no device: those it shares with family 9 over its
// 1920 x 1080 capture buffers, and RGB32 pixels that end in 0.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f8/device/description.h"
#include "driver/forms/video/block_font_video_choices.h"

namespace family8 {

struct VideoChoices : forms::BlockFontVideoChoices<Description::kCaptureBufferSize, Description::kLargestWidth,
                                                   Description::kLargestHeight> {
  static constexpr UCHAR kRgb32FourthByte = 0;
};

}  // namespace family8
