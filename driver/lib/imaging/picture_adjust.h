// Brightness, contrast and saturation applied in software to YUY2 frames in place.
#pragma once

#include <stdint.h>

namespace imaging {

// The picture values a video pin caches from its channel: the low 8 bits of each control (128 is neutral) and
// the gains and offset derived from them. Gains are in 1/256 units, so 256 leaves a sample unchanged.
struct PictureAdjustment {
  uint8_t brightness;
  uint8_t contrast;
  uint8_t saturation;
  int32_t brightnessOffset;  // brightness - 128, added to luma before the contrast gain
  int32_t contrastGain;      // 2 x contrast
  int32_t saturationGain;    // 2 x saturation
};

// From the channel's 32-bit control values; only their low 8 bits count.
PictureAdjustment MakePictureAdjustment(uint32_t brightness, uint32_t contrast, uint32_t saturation);

// Adjusts the first (width x height) / 2 macropixels of a tight frame, in memory order:
// Y' = T(contrastGain x (Y + brightnessOffset - 128) / 256) + 128, C' = T(saturationGain x (C - 128) / 256) + 128,
// T truncating toward zero, each result clamped to 0..255.
void VideoAdjustBuffer(uint8_t* frame, int32_t width, int32_t height, int32_t contrastGain, int32_t brightnessOffset,
                       int32_t saturationGain);

// Adjusts a frame at a row pitch (0 or less, or exactly 2 x width, means tight) with the cached values; does
// nothing when all three are 128. A pitch below 2 x width is refused: its rows would overlap.
void VideoAdjustParamsSSE(const PictureAdjustment& adjustment, uint8_t* frame, int32_t width, int32_t height,
                          int32_t pitch);

}  // namespace imaging
