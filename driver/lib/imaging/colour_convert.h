// Conversions of a tight YUY2 frame into the RGB24, RGB32 and NV12 output formats.
#pragma once

#include <stdint.h>

namespace imaging {

// BT.601 limited range in integers: C = 298 x max(Y - 16, 0), D = U - 128, E = V - 128,
// R = (C + 409E + 128) >> 8, G = (C - 100D - 208E + 128) >> 8, B = (C + 516D + 128) >> 8, each clamped to 0..255.
// `bitCount` 24 writes B, G, R; anything else B, G, R, `fourthByte`. Rows are `pitch` bytes apart (0 or less: the row
// rounded up to 4 bytes) and each ends in zero bytes up to the pitch; `bottomUp` writes source row 0 last.
// Odd or negative widths, and pitches below the 4-byte-aligned row, are refused.
void VideoConvertYUY2ToRGB(int32_t bitCount, bool bottomUp, const uint8_t* source, uint8_t* destination, int32_t width,
                           int32_t height, int32_t pitch, uint8_t fourthByte = 0xFF);

// A luma plane of `height` rows followed, height x pitch bytes on, by height / 2 rows of U, V pairs taken from the
// even source rows (nothing is averaged). Both planes share the pitch, which must be at least the width.
void VideoConvertYUY2ToNV12(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t pitch);

}  // namespace imaging
