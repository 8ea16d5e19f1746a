// VideoScalerYUY2: picks the area downscaler, the pitched letterbox, a fixed-geometry routine or the
// nearest-neighbour scaler.
#include <string.h>

#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/imaging/fixed_scalers.h"
#include "driver/lib/imaging/scaler.h"

namespace imaging {

namespace {

bool WithinAreaLimit(const ScalerLimits& limits, int32_t v) { return v >= 1 && v <= limits.areaLimit; }

struct Size {
  int32_t width;
  int32_t height;
  bool operator==(const Size&) const = default;
};

// The tight fixed-geometry routines; false when no routine serves the pair. `sdPairs` adds the two
// standard-definition pairs.
bool ScaleFixed(const uint8_t* source, uint8_t* destination, Size in, Size out, bool sdPairs) {
  using Fixed = void (*)(const uint8_t*, uint8_t*);
  // These routines receive no sizes and no pitch, so a pair must match exactly and both frames
  // must be tight.
  struct Pair {
    Size in;
    Size out;
    Fixed routine;
  };
  static constexpr Pair kPairs[] = {
      {{1920, 1080}, {1280, 720}, Scale1080pTo720p},   {{1280, 720}, {1920, 1080}, Scale720pTo1080p},
      {{3840, 2160}, {1920, 1080}, Scale2160pTo1080p}, {{3840, 2160}, {2560, 1440}, Scale2160pTo1440p},
      {{3840, 2160}, {1280, 720}, Scale2160pTo720p},   {{4096, 2160}, {1920, 1080}, Scale4096To1080p},
      {{4096, 2160}, {1280, 720}, Scale4096To720p},    {{4096, 2160}, {2560, 1440}, Scale4096To1440p},
      {{2560, 1440}, {1920, 1080}, Scale1440pTo1080p}, {{2560, 1440}, {1280, 720}, Scale1440pTo720p},
  };
  // Tested apart from the table because `sdPairs` can switch these two pairs off; they then match
  // nothing below and the function returns false.
  if (sdPairs && in == Size{720, 480} && out == Size{720, 576}) {
    LetterboxYUY2(source, destination);
    return true;
  }
  if (sdPairs && in == Size{720, 576} && out == Size{720, 480}) {
    // The 480 rows from row 48 on, as they are.
    constexpr size_t kRowBytes = 2 * 720;
    // The 96 surplus rows are split evenly: 48 x 1440 = 69120 bytes are skipped at the top, and
    // the last 48 rows are never read.
    memcpy(destination, source + 48 * kRowBytes, 480 * kRowBytes);
    return true;
  }
  for (const Pair& pair : kPairs) {
    if (pair.in == in && pair.out == out) {
      pair.routine(source, destination);
      return true;
    }
  }
  return false;
}

}  // namespace

void VideoScalerYUY2(const ScalerLimits& limits, AreaScaleTables* areaScale, const uint8_t* source,
                     uint8_t* destination, int32_t inputWidth, int32_t inputHeight, int32_t outputWidth,
                     int32_t outputHeight, int32_t pitch) {
  if (source == nullptr || destination == nullptr) return;
  if (inputWidth <= 0 || inputHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) return;
  const int64_t tight = 2 * static_cast<int64_t>(outputWidth);
  const int64_t p = pitch > 0 ? pitch : tight;
  // The upper bound makes the later casts of `p` to 32 bits lossless.
  if (p < tight || p > INT32_MAX) return;

  // One shrinking dimension is enough, so 1920 x 480 to 1280 x 720 counts as a reduction although
  // it grows in height; an unchanged size does not. A 3840 x 2160 input exceeds the 1920 limit and
  // goes on to the fixed pairs, but under the 4096 limits its 16588800 bytes fit, so its
  // reductions stop here.
  if (WithinAreaLimit(limits, inputWidth) && WithinAreaLimit(limits, inputHeight) &&
      WithinAreaLimit(limits, outputWidth) && WithinAreaLimit(limits, outputHeight) && inputWidth % 2 == 0 &&
      outputWidth % 2 == 0 && (outputWidth < inputWidth || outputHeight < inputHeight) &&
      2 * static_cast<int64_t>(inputWidth) * inputHeight <= limits.maxAreaInputBytes) {
    VideoDownscalerYUY2(areaScale, source, destination, inputWidth, inputHeight, outputWidth, outputHeight,
                        static_cast<int32_t>(p));
    return;
  }
  // This pair only grows, so the downscaler never claims it. It has to be tested before the pitch
  // check below, which would send a padded output to the nearest-neighbour scaler.
  if (limits.letterbox480To576 && Size{inputWidth, inputHeight} == Size{720, 480} &&
      Size{outputWidth, outputHeight} == Size{720, 576}) {
    LetterboxYUY2_720x480To576(source, destination, static_cast<int32_t>(p));
    return;
  }
  // Padded rows must leave here, because the routines that follow take no pitch and write tight
  // frames.
  if (p > tight) {
    VideoScaleNearest(source, destination, inputWidth, inputHeight, outputWidth, outputHeight, static_cast<int32_t>(p));
    return;
  }
  if (ScaleFixed(source, destination, {inputWidth, inputHeight}, {outputWidth, outputHeight}, limits.sdFixedPairs))
    return;
  // Doubling in 64 bits keeps a large input size from overflowing. Both dimensions must double
  // exactly; 640 x 480 to 1280 x 720 falls through to nearest neighbour.
  if (outputWidth == 2 * static_cast<int64_t>(inputWidth) && outputHeight == 2 * static_cast<int64_t>(inputHeight)) {
    Upscale2x(source, destination, inputWidth, inputHeight);
    return;
  }
  // Only tight outputs remain, so pitch 0 stands for the same row spacing as `p`.
  VideoScaleNearest(source, destination, inputWidth, inputHeight, outputWidth, outputHeight, 0);
}

}  // namespace imaging
