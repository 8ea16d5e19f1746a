// Copying a captured YUY2 frame into a pitched destination, doubling the lines of a field.
#pragma once

#include <stdint.h>

namespace imaging {

// `height` is the frame height (twice the field's line count when `interlaced`). Source rows are tight
// (2 x width bytes apart); destination rows `pitch` bytes apart, 0 or less meaning tight. A field's line k fills
// destination rows 2k and 2k + 1, so an odd last row is left as it was: unlike the de-interlacer, nothing repeats
// into the tail. False, with nothing written, for an empty size or a pitch below the row.
bool CopyFrameLineDoubled(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, bool interlaced,
                          int32_t pitch);

}  // namespace imaging
