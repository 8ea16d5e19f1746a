// Copying a tight YUY2 frame into rows of a longer pitch, the rest of each row filled with black.
#pragma once

#include <stdint.h>

namespace imaging {

// One row: `rowBytes` bytes of `source`, then black up to `pitch` bytes: byte j of the row (j from rowBytes on) is
// Y 16 when j is even and chroma 128 when j is odd. `rowBytes` is even and at most `pitch`.
void Yuy2PadRow_C(const uint8_t* source, uint8_t* destination, int32_t rowBytes, int32_t pitch);

// `height` rows of 2 x `width` bytes from the tight frame `source`, each padded with black to `pitch` bytes; pitch 0
// or less means 2 x width (no padding). Writes exactly height x pitch bytes; empty sizes and a pitch below the row
// are refused and write nothing.
void CopyYuy2RowsPadded(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t pitch);

}  // namespace imaging
