// Copies a finished message frame from the pin's packed work buffer into a stream buffer at that buffer's pitch.
#pragma once

#include "driver/lib/osd/osd_format.h"

namespace osd {

// Copies `height` rows of `width` pixels from `source` (rows packed; NV12's chroma rows follow its luma plane)
// into `destination`, whose rows are `pitch` bytes apart, and fills the bytes past each row with black padding
// (0 for RGB, 16 and 128 alternately for YUY2, 16 for NV12 luma and 128 for its chroma). With `setAlpha` every
// RGB32 pixel's fourth byte becomes 255. False, with nothing written, when either buffer is missing or too small
// for the frame, the size is empty or does not suit the format (odd widths in YUY2 and NV12, odd heights in
// NV12), the format is unknown or the pitch is shorter than a row.
bool CopyOsdFrame(PUCHAR destination, ULONG destinationBytes, const UCHAR* source, ULONG sourceBytes, ULONG width,
                  ULONG height, OsdFormat format, ULONG pitch, bool setAlpha);

}  // namespace osd
