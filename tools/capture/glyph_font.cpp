// The contact sheet's font: the glyph table the driver's message frames draw with.
#include "tools/capture/glyph_font.h"

#include "driver/lib/osd/font8x8.h"

namespace capture_tool {

static_assert(osd::kFont8x8GlyphBytes == kGlyphSize, "one byte per row of an 8-pixel glyph");

const uint8_t* GlyphRows(unsigned char c) { return &osd::Font8x8[size_t{c} * osd::kFont8x8GlyphBytes]; }

}  // namespace capture_tool
