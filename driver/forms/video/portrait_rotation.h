// The portrait output that frame fills make by rotating a landscape frame: its size, and the inputs scaled to the
// landscape 1920 x 1080 before the quarter turn.
#pragma once

#include "driver/common/kernel.h"

namespace forms {

constexpr LONG kRotatedWidth = 1080;
constexpr LONG kRotatedHeight = 1920;

// Inputs that a portrait 1080 x 1920 output takes by scaling to 1920 x 1080 and rotating.
inline bool RotatesToPortrait(LONG inputWidth, LONG inputHeight) {
  return (inputWidth == 1280 && inputHeight == 720) || (inputWidth == 960 && inputHeight == 540) ||
         (inputWidth == 3840 && inputHeight == 2160) || (inputWidth == 2560 && inputHeight == 1440);
}

}  // namespace forms
