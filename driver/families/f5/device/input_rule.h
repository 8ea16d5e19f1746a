// Board family 5's input rule: which inputs a channel takes; every other input shows as no signal.
#pragma once

#include "driver/common/kernel.h"

namespace family5 {

// True when a w x h input (lines per field when `interlaced`) in the board's `transport` is taken: an input of the
// wide families (progressive up to 4096 x 2560; the 1920 x 540, 720 x 288 and 720 x 240 fields) whose frame, both
// parts, fits the channel's block in front of its audio area, and whose parts each hold the delivery's sentinel.
// A larger frame (3840 x 2160 in transport 0, 4096 x 2560 in transport 1) is refused before its split is
// programmed, so the board is never asked to write past the block and delivery never reads past it.
bool AcceptsInput(ULONG transport, ULONG width, ULONG height, ULONG interlaced);

}  // namespace family5
