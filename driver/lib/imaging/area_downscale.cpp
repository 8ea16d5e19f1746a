// VideoDownscalerYUY2: the 4K kernel, the ratio kernels, or the general area average under the tables' lock.
#include "driver/common/kernel.h"
#include "driver/lib/imaging/area_kernel.h"
#include "driver/lib/imaging/area_ratio_kernels.h"
#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/imaging/row_path.h"

namespace imaging {

namespace {

// Step fields are 16 bits wide.
constexpr int32_t kMaxAreaSize = 0xFFFF;

uint64_t AxisTotal(int32_t in, int32_t out) { return out < in ? static_cast<uint64_t>(in) : 1u; }

bool Is4KTo1080(int32_t W, int32_t H, int32_t w, int32_t h) {
  return (W == 3840 || W == 4096) && H == 2160 && w == 1920 && h == 1080;
}

}  // namespace

void VideoDownscalerYUY2(AreaScaleTables* state, const uint8_t* source, uint8_t* destination, int32_t inputWidth,
                         int32_t inputHeight, int32_t outputWidth, int32_t outputHeight, int32_t pitch) {
  if (source == nullptr || destination == nullptr) return;
  if (inputWidth <= 0 || inputHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) return;
  if (inputWidth > kMaxAreaSize || inputHeight > kMaxAreaSize || outputWidth > kMaxAreaSize ||
      outputHeight > kMaxAreaSize) {
    return;
  }
  // Macropixels keep their two pixels together, and chroma is averaged per macropixel.
  if (inputWidth % 2 != 0 || outputWidth % 2 != 0) return;
  const int64_t tight = 2 * static_cast<int64_t>(outputWidth);
  if (pitch <= 0) pitch = static_cast<int32_t>(tight);
  if (pitch < tight) return;
  // Every sum of an output sample, up to 255 x its area, and its rounding must fit 32 bits.
  const uint64_t area = AxisTotal(inputHeight, outputHeight) * AxisTotal(inputWidth, outputWidth);
  if (255 * area + area / 2 > UINT32_MAX) return;

  const int32_t W = inputWidth, H = inputHeight, w = outputWidth, h = outputHeight;
  if (Is4KTo1080(W, H, w, h)) {
    Scale4KTo1080(source, destination, W, pitch);
    return;
  }
  if (Scale3to2(source, destination, W, H, w, h, pitch) || Scale2to1(source, destination, W, H, w, h, pitch) ||
      Scale4to3(source, destination, W, H, w, h, pitch) || Scale5to4(source, destination, W, H, w, h, pitch) ||
      Scale3to1(source, destination, W, H, w, h, pitch)) {
    return;
  }

  const int32_t sourceRowBytes = 2 * W;
  // The fast rows compute the general average as a kernel when its periods are short; the bytes are the same as
  // the tables give.
  auto fastAverage = [&] {
    return !ImagingReferenceRowsForced() && AreaAverageFrame_SSE2(source, destination, pitch, W, H, w, h);
  };
  // Beyond the outputs the tables hold, or while another frame of the pin holds them, the same average is computed
  // without them.
  const bool tablesFit = state != nullptr && w <= state->maxOutput && h <= state->maxOutput;
  if (tablesFit && InterlockedCompareExchange(&state->lock, 1, 0) == 0) {
    UpdateAreaScaleTables(state, W, H, w, h);
    if (!fastAverage()) {
      AreaScaleTable(source, destination, sourceRowBytes, pitch, W, H, w, h, state->columnSteps, state->rowSteps,
                     state->chromaColumnSteps, state->rowSums, state->outputSums);
    }
    InterlockedExchange(&state->lock, 0);
    return;
  }
  if (fastAverage()) return;
  AreaScaleLuma(source, destination, sourceRowBytes, pitch, W, H, w, h);
  AreaScaleChroma(source, destination, sourceRowBytes, pitch, W, H, w, h);
}

}  // namespace imaging
