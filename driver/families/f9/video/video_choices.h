// Board family 9's choices in the shared video forms that need no device: those it shares with family 8, over its
// 1920 x 1200 capture buffers.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f9/device/description.h"
#include "driver/forms/video/block_font_video_choices.h"

namespace family9 {

using VideoChoices = forms::BlockFontVideoChoices<Description::kCaptureBufferSize, Description::kLargestWidth,
                                                  Description::kLargestHeight>;

}  // namespace family9
