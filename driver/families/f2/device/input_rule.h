// Board family 2's input rule: the inputs whose frames the four segments can carry and deliver.
#pragma once

#include "driver/common/kernel.h"

namespace family2 {

// True when a w x h input (lines per field when `interlaced`) in the board's `transport` is one the channel shows:
// the wide families' geometry rule, a layout the segments can hold, and every segment at least one line of the
// transport and the dword of the delivery's sentinel long, so that the sentinel, a line before a segment's end, lies
// inside its block. Anything else counts as no signal: frames the segments cannot hold would leave the capture
// buffers partly unwritten.
bool AcceptsInput(ULONG transport, ULONG width, ULONG height, ULONG interlaced);

}  // namespace family2
