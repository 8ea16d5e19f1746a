// SetDeInterlaceRepeatTail: the YUY2 transport into tight rows, a progressive frame copied whole and a field's lines
// doubled with the last two rows repeating the two above them.
#include <stdint.h>
#include <string.h>

#include "driver/lib/imaging/transport_decode.h"

namespace imaging {

void SetDeInterlaceRepeatTail(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                              bool interlaced) {
  if (source == nullptr || destination == nullptr || width <= 0 || height <= 0) return;
  const size_t rowBytes = 2 * static_cast<size_t>(width);
  if (!interlaced) {
    memcpy(destination, source, rowBytes * static_cast<size_t>(height));
    return;
  }
  // Field line i fills rows 2i and 2i + 1; an odd height leaves its last row to the repeats below, so no more than
  // h rows are written.
  for (int32_t i = 0; i < height / 2; ++i) {
    const uint8_t* line = source + static_cast<size_t>(i) * rowBytes;
    uint8_t* row = destination + 2 * static_cast<size_t>(i) * rowBytes;
    memcpy(row, line, rowBytes);
    memcpy(row + rowBytes, line, rowBytes);
  }
  auto row = [&](int32_t r) { return destination + static_cast<size_t>(r) * rowBytes; };
  if (height >= 3) memcpy(row(height - 1), row(height - 3), rowBytes);
  if (height >= 4) memcpy(row(height - 2), row(height - 4), rowBytes);
}

}  // namespace imaging
