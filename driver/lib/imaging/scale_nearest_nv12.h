// Nearest-macropixel scaling of a tight YUY2 frame straight into the two planes of NV12.
#pragma once

#include <stdint.h>

namespace imaging {

// M = input width / 2 source and N = output width / 2 output macropixels; steps are 16.16 fixed point in unsigned
// 32-bit arithmetic: dy = input height x 65536 / output height, dx = M x 65536 / N. Luma row y comes from source row
// min((y x dy) >> 16, input height - 1), chroma row y from source row min((2y x dy) >> 16, input height - 1); output
// macropixel j of either plane from source macropixel min((j x dx) >> 16, M - 1): its Y0 and Y1 into the luma row, its
// U and V into the chroma row (no averaging). Both planes have rows `pitch` bytes apart (0 or less: the output
// width), the chroma plane starting at output height x pitch; bytes past the output width in a row are left alone.
// The products wrap at 32 bits as the steps do; the clamps keep every pick inside the source. False, with nothing
// written, for an odd or empty width, an odd or empty output height, or a pitch below the output width.
bool VideoScaleYUY2ToNv12Nearest(const uint8_t* source, uint8_t* destination, int32_t inputWidth, int32_t inputHeight,
                                 int32_t outputWidth, int32_t outputHeight, int32_t pitch);

// One source row into a luma row and a chroma row (either may be null) of `macropixels` output macropixels: output
// bytes 2j and 2j + 1 are the Y0 and Y1 (luma) or the U and V (chroma) of source macropixel min((j x dx) >> 16,
// lastMacropixel). The reference row picks byte by byte; the fast row gathers whole macropixels and splits them with
// the SSE2 plane rows.
void Yuy2ToNv12NearestRow_C(const uint8_t* sourceRow, uint8_t* luma, uint8_t* chroma, int32_t macropixels, uint32_t dx,
                            int32_t lastMacropixel);
void Yuy2ToNv12NearestRow_SSE2(const uint8_t* sourceRow, uint8_t* luma, uint8_t* chroma, int32_t macropixels,
                               uint32_t dx, int32_t lastMacropixel);

}  // namespace imaging
