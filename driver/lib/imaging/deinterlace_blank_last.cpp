// SetDeInterlaceBlankLast: the YUY2 transport of the standard-definition boards, copied row by row with field lines
// doubled and the last row of every progressive frame painted black.
#include <stdint.h>
#include <string.h>

#include "driver/lib/imaging/transport_decode.h"

namespace imaging {

namespace {

uint8_t* Row(uint8_t* frame, int64_t row, int32_t pitch) { return frame + row * pitch; }

}  // namespace

void SetDeInterlaceBlankLast(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                             bool interlaced, int32_t pitch) {
  if (source == nullptr || destination == nullptr || width <= 0 || height <= 0) return;
  // 2 x width in 32-bit arithmetic: a width too large for it wraps to 0 or less and is refused with the rest.
  const int32_t rowBytes = static_cast<int32_t>(2u * static_cast<uint32_t>(width));
  const int32_t dstPitch = pitch > 0 ? pitch : rowBytes;
  if (rowBytes <= 0 || dstPitch < rowBytes) return;

  if (!interlaced) {
    for (int32_t i = 0; i < height; ++i)
      memcpy(Row(destination, i, dstPitch), source + static_cast<int64_t>(i) * rowBytes, static_cast<size_t>(rowBytes));
    // The board never fills its last progressive line: black, Y 16 and chroma 128.
    uint8_t* last = Row(destination, height - 1, dstPitch);
    for (int32_t b = 0; b < rowBytes; b += 2) {
      last[b] = 0x10;
      last[b + 1] = 0x80;
    }
    return;
  }

  // Field line i fills rows 2i and 2i + 1; an odd height leaves its last row to the repeats below.
  for (int32_t i = 0; i < height / 2; ++i) {
    const uint8_t* line = source + static_cast<int64_t>(i) * rowBytes;
    memcpy(Row(destination, 2 * i, dstPitch), line, static_cast<size_t>(rowBytes));
    memcpy(Row(destination, 2 * i + 1, dstPitch), line, static_cast<size_t>(rowBytes));
  }
  // The last two rows repeat the two before them, last row first.
  if (height > 2) memcpy(Row(destination, height - 1, dstPitch), Row(destination, height - 3, dstPitch),
                          static_cast<size_t>(rowBytes));
  if (height > 3) memcpy(Row(destination, height - 2, dstPitch), Row(destination, height - 4, dstPitch),
                          static_cast<size_t>(rowBytes));
}

}  // namespace imaging
