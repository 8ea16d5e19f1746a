// Board family 6's input rule: which inputs a channel takes; every other input shows as no signal.
#pragma once

#include "driver/common/kernel.h"

namespace family6 {

// True when a w x h input (lines per field when `interlaced`) in the board's `transport` is taken: progressive up to
// 1920 x 1200, or the 1920 x 540, 720 x 288 and 720 x 240 fields, whose parts each hold the delivery's sentinel.
// Every such frame fits a channel's area in front of its audio area.
bool AcceptsInput(ULONG transport, ULONG width, ULONG height, ULONG interlaced);

}  // namespace family6
