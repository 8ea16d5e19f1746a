// Resizing a tight YUY2 frame to an output size, and the landscape-to-portrait transpose.
#pragma once

#include <stdint.h>

namespace imaging {

struct AreaScaleTables;

// Which reductions a board family sends to the area downscaler: every size within 1..areaLimit, and an input of
// at most maxAreaInputBytes (its tight YUY2 frame, the size of the frame the family scales from). With
// letterbox480To576, a 720 x 480 input to a 720 x 576 output that the downscaler does not take is letterboxed at
// the caller's pitch (black bars, zeroed row tails) before any other routine is considered. Without sdFixedPairs
// the tight fixed geometries leave out 720 x 480 -> 720 x 576 (letterboxed) and 720 x 576 -> 720 x 480 (cropped):
// such a pair goes on to the routines after them.
struct ScalerLimits {
  int32_t areaLimit;
  int64_t maxAreaInputBytes;
  bool letterbox480To576 = false;
  bool sdFixedPairs = true;
};

// Frames up to 1920 x 1920 (whose input always fits) and up to 4096 x 4096 within a 20 MiB frame.
inline constexpr ScalerLimits kScalerLimits1920{1920, int64_t{2} * 1920 * 1920};
inline constexpr ScalerLimits kScalerLimits4096{4096, 0x1400000};

// Sends the request to the area downscaler (reductions within `limits` with even widths), a fixed-geometry
// routine or the nearest-neighbour scaler. Pitch 0 or less means tight (2 x output width); a pitch below that is
// refused. `areaScale` holds the pin's downscaler tables; without it the downscaler computes them on the fly.
void VideoScalerYUY2(const ScalerLimits& limits, AreaScaleTables* areaScale, const uint8_t* source,
                     uint8_t* destination, int32_t inputWidth, int32_t inputHeight, int32_t outputWidth,
                     int32_t outputHeight, int32_t pitch);
// The same within 1920 x 1920.
inline void VideoScalerYUY2(AreaScaleTables* areaScale, const uint8_t* source, uint8_t* destination,
                            int32_t inputWidth, int32_t inputHeight, int32_t outputWidth, int32_t outputHeight,
                            int32_t pitch) {
  VideoScalerYUY2(kScalerLimits1920, areaScale, source, destination, inputWidth, inputHeight, outputWidth,
                  outputHeight, pitch);
}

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
