// VideoConvertYUY2ToNV12: a tight YUY2 frame into an NV12 luma plane and a chroma plane of the even rows.
#include "driver/lib/imaging/colour_convert.h"
#include "driver/lib/imaging/colour_rows.h"
#include "driver/lib/imaging/row_path.h"

namespace imaging {

void VideoConvertYUY2ToNV12(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t pitch) {
  if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || pitch <= 0) return;
  // Each plane row holds `width` bytes; a shorter pitch would overlap rows and run past the chroma plane.
  if (pitch < width) return;

  const bool reference = ImagingReferenceRowsForced();
  auto* const lumaRow = reference ? Yuy2LumaRow_C : Yuy2LumaRow_SSE2;
  auto* const chromaRow = reference ? Yuy2ChromaRow_C : Yuy2ChromaRow_SSE2;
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
