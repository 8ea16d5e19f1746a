// Reading a channel's current input size for Match Input and the private channel property.
#pragma once

#include "driver/lib/ks/capture_channel_info.h"
#include "driver/families/f1/video/video_filter.h"

namespace family1 {

// Fills `answer` (always its channel); true when the channel has a valid input and Width and Height were filled.
bool GetInputSignalInfo(const CVideoCaptureFilter* filter, CaptureChannelInfo* answer);

}  // namespace family1
