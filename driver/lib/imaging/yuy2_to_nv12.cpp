// VideoConvertYUY2ToNV12: a tight YUY2 frame into an NV12 luma plane and a chroma plane of the even rows.
#include "driver/lib/imaging/colour_convert.h"
#include "driver/lib/imaging/colour_rows.h"
#include "driver/lib/imaging/frame_rows.h"

namespace imaging {

void VideoConvertYUY2ToNV12(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t pitch) {
  if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || pitch <= 0) return;
  // Each plane row holds `width` bytes; a shorter pitch would overlap rows and run past the chroma plane.
  if (pitch < width) return;

  const FrameRows rows;
  auto* lumaRow = Yuy2LumaRow_SSE2;
  auto* chromaRow = Yuy2ChromaRow_SSE2;
  if (rows.kind() == RowKind::Reference) {
    lumaRow = Yuy2LumaRow_C;
    chromaRow = Yuy2ChromaRow_C;
  } else if (rows.kind() == RowKind::Avx2) {
    lumaRow = Yuy2LumaRow_AVX2;
    chromaRow = Yuy2ChromaRow_AVX2;
  }
  const int64_t sourcePitch = 2 * static_cast<int64_t>(width);

  // Chroma rows come from the even source rows only; an odd last row gives none. Each is taken right after the
  // row's luma, while the source row is still in the first-level cache.
  uint8_t* const chromaPlane = destination + static_cast<int64_t>(height) * pitch;
  for (int32_t i = 0; i < height; ++i) {
    const uint8_t* row = source + i * sourcePitch;
    lumaRow(row, destination + static_cast<int64_t>(i) * pitch, width);
    if (i % 2 == 0 && i + 1 < height) chromaRow(row, chromaPlane + static_cast<int64_t>(i / 2) * pitch, width);
  }
}

}  // namespace imaging
