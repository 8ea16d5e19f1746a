// Board family 2's 158 video data ranges and the list both video pins offer: the wide-input boards' shared table.
#pragma once

#include "driver/forms/video/wide_ranges.h"

namespace family2 {

constexpr ULONG kVideoRangeCount = forms::wide::kVideoRangeCount;
using forms::wide::VideoDataRangeList;
using forms::wide::VideoDataRanges;

}  // namespace family2
