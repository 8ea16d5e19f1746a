// TransposeYUY2: the plane function over the transpose kernels.
#include "driver/lib/imaging/row_path.h"
#include "driver/lib/imaging/scaler.h"
#include "driver/lib/imaging/transpose_rows.h"

namespace imaging {

void TransposeYUY2(const uint8_t* source, uint8_t* destination, int32_t sourceWidth, int32_t sourceHeight,
                   int32_t pitch) {
  if (source == nullptr || destination == nullptr || sourceWidth <= 0 || sourceHeight <= 0) return;
  const int64_t outputRowBytes = 2 * static_cast<int64_t>(sourceHeight);
  const int64_t outputPitch = pitch > 0 ? pitch : outputRowBytes;
  // Destination rows are source height pixels long; a shorter pitch would overlap them and run past the frame.
  if (outputPitch < outputRowBytes) return;
  auto* const transpose = ImagingReferenceRowsForced() ? TransposeRows_C : TransposeRows_SSE2;
  transpose(source, 2 * static_cast<int64_t>(sourceWidth), sourceHeight, sourceWidth / 2, destination, outputPitch);
}

}  // namespace imaging
