// The pixel formats a message frame is drawn and copied in (the message kind the video pins pass).
#pragma once

#include "driver/common/kernel.h"

namespace osd {

// The values are the kinds the pins compute: their output format, with RGB at 24 bits per pixel as 3.
enum class OsdFormat : ULONG {
  Rgb32 = 0,  // B, G, R, alpha
  Yuy2 = 1,   // Y0, U, Y1, V per pixel pair
  Nv12 = 2,   // luma plane, then U, V pairs for each 2 x 2 block
  Rgb24 = 3,  // B, G, R
};
constexpr ULONG kOsdFormatCount = 4;

}  // namespace osd
