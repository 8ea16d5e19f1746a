// Board family 4's input rule: which inputs a channel takes; any other counts as no signal.
#pragma once

#include "driver/common/kernel.h"

namespace family4 {

// True when a w x h input (lines per field when `interlaced`) in the board's `transport` is one the channel shows:
// the wide families' geometry rule, both parts of its split in front of their blocks' audio areas (so that the
// board never writes video over audio), and each part long enough to carry the delivery's sentinel a line in.
// Anything else, a geometry the wide rule takes but the blocks cannot hold included, shows as no signal: its split
// and the part lengths the board was given stay those of the input before.
bool AcceptsInput(ULONG transport, ULONG width, ULONG height, ULONG interlaced);

}  // namespace family4
