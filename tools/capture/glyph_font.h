// The driver's 8x8 bitmap font for the contact sheet's captions. Plain types only: application-side code includes it.
#pragma once

#include <cstdint>

namespace capture_tool {

constexpr unsigned kGlyphSize = 8;

// The 8 rows of character `c` (code page 437), top first, bit 7 the leftmost pixel.
const uint8_t* GlyphRows(unsigned char c);

}  // namespace capture_tool
