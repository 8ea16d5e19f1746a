// Nearest-macropixel scaling of a tight YUY2 frame straight into RGB24 or RGB32 rows.
#pragma once

#include <stdint.h>

namespace imaging {

// Steps are 16.16 fixed point: dy = input height x 65536 / output height, dx = M x 65536 / N with M = input width / 2
// source and N = output width / 2 output macropixels. Output row i takes source row min(i x dy >> 16, input height -
// 1) (accumulated by addition) and its macropixel j source macropixel min(j x dx >> 16, M - 1): both luma samples and
// the chroma pair of one source macropixel make one output macropixel, converted as VideoConvertYUY2ToRGB converts.
// `bitCount` 24 writes B, G, R, 32 B, G, R, 0xFF. Rows are `pitch` bytes apart (0 or less: the row rounded up to 4
// bytes) and end in zero bytes up to the pitch; `bottomUp` writes output row 0 last. False, with nothing written,
// for another bit count, an odd or empty width, an empty height, an output wider than 0x1FFFFFFF or a pitch below
// the 4-byte-aligned row.
bool VideoScaleYUY2ToRgbNearest(int32_t bitCount, bool bottomUp, const uint8_t* source, uint8_t* destination,
                                int32_t inputWidth, int32_t inputHeight, int32_t outputWidth, int32_t outputHeight,
                                int32_t pitch);

// One output row of `macropixels` RGB macropixels: macropixel j from source macropixel min(x >> 16,
// lastMacropixel), x growing from 0 by dx; `bytesPerPixel` 3 or 4. The reference row converts with the reference
// colour rows, the fast row with the SSE2 ones.
void Yuy2ToRgbNearestRow_C(const uint8_t* sourceRow, uint8_t* rgb, int32_t macropixels, uint64_t dx,
                           int32_t lastMacropixel, int32_t bytesPerPixel);
void Yuy2ToRgbNearestRow_SSE2(const uint8_t* sourceRow, uint8_t* rgb, int32_t macropixels, uint64_t dx,
                              int32_t lastMacropixel, int32_t bytesPerPixel);

}  // namespace imaging
