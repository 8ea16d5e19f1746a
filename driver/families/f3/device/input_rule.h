// Board family 3's input rule: which inputs a channel takes, which it shows as no signal, and the one interlaced
// size it neither takes nor refuses.
#pragma once

#include "driver/common/kernel.h"

namespace family3 {

enum class InputVerdict : UCHAR {
  Accepted,      // the channel takes the geometry
  Refused,       // no signal
  KeepPrevious,  // signal present, the stored geometry unchanged
};

// The verdict on a w x h input (lines per field when `interlaced`) in the board's `transport`:
// - progressive inputs from 1 x 1 up to 1024 x 768 whose two DMA parts each reach past the delivery's sentinel, and
//   the 720 x 288 and 720 x 240 fields, are accepted;
// - a 1920 x 540 field keeps the previous geometry: the board reports a signal the family cannot hold, and the
//   channel goes on as before rather than showing no signal;
// - anything else is refused, a width or height of 0 included: delivery divides by the line length.
InputVerdict JudgeInput(ULONG transport, ULONG width, ULONG height, ULONG interlaced);

}  // namespace family3
