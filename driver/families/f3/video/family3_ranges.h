// Board family 3's 20 standard-definition video data ranges and the list both video pins offer.
#pragma once

#include "driver/lib/ks/video_range.h"

namespace family3 {

constexpr ULONG kVideoRangeCount = 20;
// Writable, as the class driver's descriptors are: filters with Match Input point their pins at reordered copies.
extern VideoRangeTable<kVideoRangeCount> VideoDataRanges;
extern VideoRangeList<kVideoRangeCount> VideoDataRangeList;

}  // namespace family3
