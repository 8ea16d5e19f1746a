// CopyFrameLineDoubled: row copies of a YUY2 frame, each field line written twice.
#include "driver/lib/imaging/line_double_copy.h"

#include <string.h>

namespace imaging {

bool CopyFrameLineDoubled(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, bool interlaced,
                          int32_t pitch) {
  if (source == nullptr || destination == nullptr || width <= 0 || height <= 0) return false;
  const int64_t rowBytes = 2 * static_cast<int64_t>(width);
  const int64_t dstPitch = pitch > 0 ? pitch : rowBytes;
  if (dstPitch < rowBytes) return false;  // rows would overlap and the last would run past the frame
  const size_t copyBytes = static_cast<size_t>(rowBytes);
  if (!interlaced) {
    if (dstPitch == rowBytes) {
      memcpy(destination, source, copyBytes * static_cast<size_t>(height));
      return true;
    }
    for (int64_t row = 0; row < height; ++row) memcpy(destination + row * dstPitch, source + row * rowBytes, copyBytes);
    return true;
  }
  for (int64_t line = 0; line < height / 2; ++line) {
    const uint8_t* from = source + line * rowBytes;
    memcpy(destination + 2 * line * dstPitch, from, copyBytes);
    memcpy(destination + (2 * line + 1) * dstPitch, from, copyBytes);
  }
  return true;
}

}  // namespace imaging
