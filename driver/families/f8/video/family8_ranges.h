// Board family 8's 23 video data ranges (nine YUY2, six NV12 and eight RGB32 modes up to 1920 x 1080) and the list
// both video pins offer.
#pragma once

#include "driver/lib/ks/video_range.h"

namespace family8 {

constexpr ULONG kVideoRangeCount = 23;
// Writable, as the class driver's descriptors are: filters with Match Input point their pins at reordered copies.
extern VideoRangeTable<kVideoRangeCount> VideoDataRanges;
extern VideoRangeList<kVideoRangeCount> VideoDataRangeList;

}  // namespace family8
