// CopyYuy2RowsPadded: a tight YUY2 frame into rows of a longer pitch with a black tail.
#include "driver/lib/imaging/yuy2_pad_copy.h"

#include <stdint.h>
#include <string.h>

namespace imaging {

void Yuy2PadRow_C(const uint8_t* source, uint8_t* destination, int32_t rowBytes, int32_t pitch) {
  memcpy(destination, source, static_cast<size_t>(rowBytes));
  // rowBytes is even, so the tail starts on a luma byte.
  for (int32_t j = rowBytes; j < pitch; ++j) destination[j] = (j & 1) == 0 ? 0x10 : 0x80;
}

void CopyYuy2RowsPadded(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t pitch) {
  if (source == nullptr || destination == nullptr || width <= 0 || height <= 0) return;
  const int64_t rowBytes = 2 * static_cast<int64_t>(width);
  if (rowBytes > INT32_MAX) return;
  const int64_t p = pitch > 0 ? pitch : rowBytes;
  if (p < rowBytes) return;
  if (p == rowBytes) {
    memcpy(destination, source, static_cast<size_t>(rowBytes) * static_cast<size_t>(height));
    return;
  }
  for (int32_t i = 0; i < height; ++i) {
    Yuy2PadRow_C(source + static_cast<size_t>(i) * static_cast<size_t>(rowBytes),
                 destination + static_cast<size_t>(i) * static_cast<size_t>(p), static_cast<int32_t>(rowBytes),
                 static_cast<int32_t>(p));
  }
}

}  // namespace imaging
