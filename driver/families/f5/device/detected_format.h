// The detected input format of a family-5 channel: the one 32-bit word per channel the polling thread publishes on
// every check, running channel or not, and from which the video filter answers the input-signal property and
// Match Input without a register read.
#pragma once

#include "driver/common/kernel.h"

namespace family5 {

// The word: the frame height (interlaced inputs counted in both fields) in bits 16-31, the width in bits 0-15; 0
// when the channel has no input the family takes.
constexpr ULONG DetectedFormatWord(ULONG width, ULONG frameHeight) { return frameHeight << 16 | width; }
constexpr ULONG DetectedWidthOf(ULONG word) { return word & 0xFFFF; }
constexpr ULONG DetectedHeightOf(ULONG word) { return word >> 16; }

// The detected format of channel ch from one check's reads: REG_INPUT_STATUS as first read (`firstStatus`),
// REG_INPUT_SIZE, and REG_INPUT_STATUS read again (`secondStatus`), on a board in `transport`. 0 when the channel
// shows no signal, the signal or interlace bit changed between the two status reads (the size may belong to either
// input), or the family's input rule refuses the input: a size is never published for a channel that shows no
// picture.
ULONG DetectedFormatOf(ULONG transport, ULONG ch, ULONG firstStatus, ULONG size, ULONG secondStatus);

}  // namespace family5
