// Board family 7's twelve YUY2 video data ranges (1920 x 1080 and 1280 x 720 at five rates, 800 x 600 at two) and the
// list its one video pin offers.
#pragma once

#include "driver/lib/ks/video_range.h"

namespace family7 {

constexpr ULONG kVideoRangeCount = 12;
// Writable, as the class driver's descriptors are: filters with Match Input point their pin at reordered copies.
extern VideoRangeTable<kVideoRangeCount> VideoDataRanges;
extern VideoRangeList<kVideoRangeCount> VideoDataRangeList;

}  // namespace family7
