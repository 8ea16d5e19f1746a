// Board family 9's 86 video data ranges (37 YUY2, 24 NV12 and 25 RGB24 modes up to 1920 x 1200, with five portrait
// YUY2 modes) and the list both video pins offer.
#pragma once

#include "driver/lib/ks/video_range.h"

namespace family9 {

constexpr ULONG kVideoRangeCount = 86;
// Writable, as the class driver's descriptors are: filters with Match Input point their pins at reordered copies.
extern VideoRangeTable<kVideoRangeCount> VideoDataRanges;
extern VideoRangeList<kVideoRangeCount> VideoDataRangeList;

}  // namespace family9
