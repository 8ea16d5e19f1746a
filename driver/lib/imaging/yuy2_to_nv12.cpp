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

  for (int32_t i = 0; i < height; ++i) {
    lumaRow(source + i * sourcePitch, destination + static_cast<int64_t>(i) * pitch, width);
  }
  // Chroma rows come from the even source rows only; an odd last row gives none.
  uint8_t* const chromaPlane = destination + static_cast<int64_t>(height) * pitch;
  for (int32_t k = 0; 2 * k + 1 < height; ++k) {
    chromaRow(source + 2 * k * sourcePitch, chromaPlane + static_cast<int64_t>(k) * pitch, width);
  }
}

}  // namespace imaging
