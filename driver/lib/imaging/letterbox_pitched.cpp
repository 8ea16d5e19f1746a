// LetterboxYUY2_720x480To576: a 720 x 480 YUY2 frame centred in a 720 x 576 one at any row pitch.
#include <stdint.h>
#include <string.h>

#include "driver/lib/imaging/fixed_scalers.h"

namespace imaging {

void LetterboxYUY2_720x480To576(const uint8_t* source, uint8_t* destination, int32_t pitch) {
  constexpr int32_t kRowBytes = 2 * 720;
  constexpr int32_t kOutputRows = 576;
  constexpr int32_t kBarRows = 48;  // above and below the 480 picture rows
  if (source == nullptr || destination == nullptr || pitch < kRowBytes) return;
  const size_t tail = static_cast<size_t>(pitch - kRowBytes);
  // The first bar row is painted (Y 16, chroma 128); every other bar row is a copy of it.
  uint8_t* black = destination;
  for (int32_t b = 0; b < kRowBytes; b += 2) {
    black[b] = 0x10;
    black[b + 1] = 0x80;
  }
  for (int32_t r = 0; r < kOutputRows; ++r) {
    uint8_t* row = destination + static_cast<int64_t>(r) * pitch;
    if (r >= kBarRows && r < kOutputRows - kBarRows)
      memcpy(row, source + static_cast<int64_t>(r - kBarRows) * kRowBytes, kRowBytes);
    else if (r != 0)
      memcpy(row, black, kRowBytes);
    memset(row + kRowBytes, 0, tail);
  }
}

}  // namespace imaging
