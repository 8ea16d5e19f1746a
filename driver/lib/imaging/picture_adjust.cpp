// VideoAdjustBuffer and VideoAdjustParamsSSE: the adjustment rows applied to a tight or pitched frame.
#include "driver/lib/imaging/picture_adjust.h"

#include "driver/lib/imaging/adjust_rows.h"
#include "driver/lib/imaging/frame_rows.h"

namespace imaging {

namespace {

using AdjustRowFn = void (*)(uint8_t*, size_t, const AdjustGains&);

// Gains that AdjustRowFitsSSE2 rejects take the C row whatever the kind, so the AVX2 row is held
// to the same test.
AdjustRowFn PickRow(RowKind kind, const AdjustGains& gains) {
  if (kind == RowKind::Reference || !AdjustRowFitsSSE2(gains)) return AdjustRow_C;
  return kind == RowKind::Avx2 ? AdjustRow_AVX2 : AdjustRow_SSE2;
}

constexpr uint8_t kNeutral = 128;

}  // namespace

// The derived fields come from the truncated bytes, not the arguments: a contrast of 0x180 is kept
// as 128 and gives gain 256.
PictureAdjustment MakePictureAdjustment(uint32_t brightness, uint32_t contrast, uint32_t saturation) {
  PictureAdjustment a{};
  a.brightness = static_cast<uint8_t>(brightness);
  a.contrast = static_cast<uint8_t>(contrast);
  a.saturation = static_cast<uint8_t>(saturation);
  a.brightnessOffset = a.brightness - 128;
  a.contrastGain = 2 * a.contrast;
  a.saturationGain = 2 * a.saturation;
  return a;
}

void VideoAdjustBuffer(uint8_t* frame, int32_t width, int32_t height, int32_t contrastGain, int32_t brightnessOffset,
                       int32_t saturationGain) {
  // The macropixel count is the signed 32-bit product halved; it wraps like one.
  const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(width) * static_cast<uint32_t>(height));
  // An odd product drops its last pixel: 3 x 3 gives 4 macropixels, so 8 pixels are adjusted.
  const int32_t macropixels = product / 2;
  if (macropixels <= 0 || frame == nullptr) return;
  const AdjustGains gains{contrastGain, brightnessOffset, saturationGain};
  // Must stay in scope until the row call returns, since its destructor restores the AVX state.
  // Its kind may have dropped to SSE2.
  const FrameRows rows;
  PickRow(rows.kind(), gains)(frame, static_cast<size_t>(macropixels), gains);
}

void VideoAdjustParamsSSE(const PictureAdjustment& adjustment, uint8_t* frame, int32_t width, int32_t height,
                          int32_t pitch) {
  // At 128 the gains are 256 and the offset 0, which maps every sample to itself, so the pass can
  // be skipped.
  if (adjustment.brightness == kNeutral && adjustment.contrast == kNeutral && adjustment.saturation == kNeutral) {
    return;
  }
  const int64_t rowBytes = 2 * static_cast<int64_t>(width);
  // A tight frame is one run of macropixels; the callee checks its size and pointer.
  if (pitch <= 0 || pitch == rowBytes) {
    VideoAdjustBuffer(frame, width, height, adjustment.contrastGain, adjustment.brightnessOffset,
                      adjustment.saturationGain);
    return;
  }
  if (height <= 0 || width <= 0 || frame == nullptr) return;
  // A pitch shorter than a row would adjust bytes twice and run past the last row.
  if (pitch < rowBytes) return;
  const AdjustGains gains{adjustment.contrastGain, adjustment.brightnessOffset, adjustment.saturationGain};
  // Declared outside the loop so that one save covers all rows.
  const FrameRows rows;
  const AdjustRowFn row = PickRow(rows.kind(), gains);
  for (int32_t i = 0; i < height; ++i) {
    // With an odd width the last pixel of each row stays unadjusted: width 5 gives 2 macropixels.
    // Padding past the row is not touched.
    row(frame + static_cast<int64_t>(i) * pitch, static_cast<size_t>(width / 2), gains);
  }
}

}  // namespace imaging
