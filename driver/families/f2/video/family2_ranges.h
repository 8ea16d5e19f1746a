// Board family 2's 158 video data ranges and the list both video pins offer.
#pragma once

#include "driver/lib/ks/video_range.h"

namespace family2 {

constexpr ULONG kVideoRangeCount = 158;
// Writable, as the class driver's descriptors are: filters with Match Input point their pins at reordered copies.
extern VideoRangeTable<kVideoRangeCount> VideoDataRanges;
extern VideoRangeList<kVideoRangeCount> VideoDataRangeList;

}  // namespace family2
