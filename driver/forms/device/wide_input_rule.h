// The input geometries a capture channel of the wide-input board families accepts: progressive inputs up to
// 4096 x 2560 and the three interlaced field sizes. A family adds what its frame layout can carry.
#pragma once

#include "driver/common/kernel.h"

namespace forms::wide {

// 1 when a w x h input (lines per field when `interlaced`) is accepted: progressive up to 4096 x 2560, interlaced
// 1920 x 540, 720 x 288 or 720 x 240; 0 otherwise, a width or height of 0 included (an input without a picture).
constexpr LONG IsSupportedInputFormat(ULONG width, ULONG height, ULONG interlaced) {
  if (width == 0 || height == 0) return 0;
  if (!interlaced) return width <= 4096 && height <= 2560 ? 1 : 0;
  return (width == 1920 && height == 540) || (width == 720 && height == 288) || (width == 720 && height == 240) ? 1 : 0;
}

}  // namespace forms::wide
