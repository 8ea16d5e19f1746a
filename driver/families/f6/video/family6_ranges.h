// Board family 6's 132 video data ranges, 33 modes up to 1920 x 1200 and their portrait turns, and the list its one
// video pin offers.
#pragma once

#include "driver/lib/ks/video_range.h"

namespace family6 {

constexpr ULONG kVideoRangeCount = 132;
// Writable, as the class driver's descriptors are: filters with Match Input point their pin at reordered copies.
extern VideoRangeTable<kVideoRangeCount> VideoDataRanges;
extern VideoRangeList<kVideoRangeCount> VideoDataRangeList;

}  // namespace family6
