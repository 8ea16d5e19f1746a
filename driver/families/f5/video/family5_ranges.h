// Board family 5's 138 video data ranges, with the 4K, 1440p and high-rate modes, and the list both video pins offer.
#pragma once

#include "driver/lib/ks/video_range.h"

namespace family5 {

constexpr ULONG kVideoRangeCount = 138;
// Writable, as the class driver's descriptors are: filters with Match Input point their pins at reordered copies.
extern VideoRangeTable<kVideoRangeCount> VideoDataRanges;
extern VideoRangeList<kVideoRangeCount> VideoDataRangeList;

}  // namespace family5
