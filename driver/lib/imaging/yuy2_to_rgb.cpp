// VideoConvertYUY2ToRGB: a tight YUY2 frame into RGB24 or RGB32 rows, top-down or bottom-up, padded with zeros.
#include <string.h>

#include "driver/lib/imaging/colour_convert.h"
#include "driver/lib/imaging/colour_rows.h"
#include "driver/lib/imaging/frame_rows.h"

namespace imaging {

namespace {

using RgbRowFn = void (*)(const uint8_t*, uint8_t*, int32_t, uint8_t);

// Sse2 leaves the switch by break, so it shares the final return with any kind that has no case of
// its own.
RgbRowFn PickRow(RowKind kind, int32_t bytesPerPixel) {
  const bool rgb24 = bytesPerPixel == 3;
  switch (kind) {
    case RowKind::Reference: return rgb24 ? Yuy2ToRgb24Row_C : Yuy2ToRgb32Row_C;
    case RowKind::Avx2: return rgb24 ? Yuy2ToRgb24Row_AVX2 : Yuy2ToRgb32Row_AVX2;
    case RowKind::Sse2: break;
  }
  return rgb24 ? Yuy2ToRgb24Row_SSE2 : Yuy2ToRgb32Row_SSE2;
}

}  // namespace

void VideoConvertYUY2ToRGB(int32_t bitCount, bool bottomUp, const uint8_t* source, uint8_t* destination, int32_t width,
                           int32_t height, int32_t pitch, uint8_t fourthByte) {
  if (source == nullptr || destination == nullptr) return;
  // A negative width would make the zero padding below longer than the pitch.
  if (width < 0 || width % 2 != 0) return;
  // Any bitCount other than 24 is handled as 32.
  const int32_t bytesPerPixel = bitCount == 24 ? 3 : 4;
  const int64_t rowBytes = static_cast<int64_t>(bytesPerPixel) * width;
  // Rounds the row up to a multiple of 4: width 2 in RGB24 gives 6 bytes, aligned to 8.
  const int64_t alignedRow = (rowBytes + 3) & ~int64_t{3};
  // Tested before the cast below, which would otherwise cut the value down to 32 bits.
  if (alignedRow > INT32_MAX) return;
  if (pitch <= 0) pitch = static_cast<int32_t>(alignedRow);
  // Since pitch is now at least rowBytes, the padding length below cannot go negative.
  if (pitch < alignedRow) return;

  const FrameRows rows;
  const RgbRowFn row = PickRow(rows.kind(), bytesPerPixel);
  const size_t padding = static_cast<size_t>(pitch - rowBytes);
  for (int32_t i = 0; i < height; ++i) {
    // With height 3 and bottomUp, source row 0 lands in destination row 2.
    const int64_t dstRow = bottomUp ? height - 1 - i : i;
    uint8_t* out = destination + dstRow * pitch;
    // YUY2 stores two pixels in 4 bytes, hence 2 * width bytes per source row and a count of width
    // / 2 pairs.
    row(source + static_cast<int64_t>(i) * 2 * width, out, width / 2, fourthByte);
    memset(out + rowBytes, 0, padding);
  }
}

}  // namespace imaging
