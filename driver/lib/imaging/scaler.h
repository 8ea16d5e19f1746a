// Resizing a tight YUY2 frame to an output size, and the landscape-to-portrait transpose.
#pragma once

#include <stdint.h>

namespace imaging {

struct AreaScaleTables;

// Sends the request to the area downscaler (reductions within 1920 x 1920 with even widths), a fixed-geometry
// routine or the nearest-neighbour scaler. Pitch 0 or less means tight (2 x output width); a pitch below that is
// refused. `areaScale` holds the pin's downscaler tables; without it the downscaler computes them on the fly.
void VideoScalerYUY2(AreaScaleTables* areaScale, const uint8_t* source, uint8_t* destination, int32_t inputWidth,
                     int32_t inputHeight, int32_t outputWidth, int32_t outputHeight, int32_t pitch);

// Nearest neighbour per macropixel with 16.16 steps accumulated by addition: output row i takes source row
// (i x dy) >> 16, output macropixel j source macropixel (j x dx) >> 16, dx = in width x 65536 / out width.
// Chroma is never mixed. Bytes between the output row and the pitch are left alone. An odd source width ends in a
// half macropixel, which is never copied; empty sizes and pitches below the output row are refused.
void VideoScaleNearest(const uint8_t* source, uint8_t* destination, int32_t inputWidth, int32_t inputHeight,
                       int32_t outputWidth, int32_t outputHeight, int32_t pitch);

// Source row i, macropixel j lands in pixel i of destination rows 2j (luma Y0) and 2j + 1 (luma Y1), with the
// source's U on even i and its V on odd i. The destination is source height pixels wide and source width rows
// tall; pitch 0 or less means 2 x source height, and a smaller pitch is refused.
void TransposeYUY2(const uint8_t* source, uint8_t* destination, int32_t sourceWidth, int32_t sourceHeight,
                   int32_t pitch);

}  // namespace imaging
