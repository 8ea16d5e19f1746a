// The byte layouts in which a capture engine delivers a YUY2 picture: YUY2 itself and three packed 4:2:0 forms.
#pragma once

#include <cstdint>

namespace sim::pattern {

enum class Layout {
  kYuy2,            // 2 x w bytes per line: Y0 U Y1 V
  kPacked12,        // 1.5 x w bytes per line in groups of 8 pixels: Y0..Y3 C0..C3 Y4..Y7
  kPacked10Cycles,  // cycles of 4 lines: packed line with U, w bytes of Y, packed line with V, w bytes of Y
};
// In a packed line Cm is the chroma of pixels 2m and 2m + 1 of the group: U on even lines, V on odd lines (in the
// 4-line cycles, U on line 0 and V on line 2). Groups of 16 pixels, Y0..Y3 C0..C3 Y4..Y11 C4..C7 Y12..Y15, are the
// same bytes as two groups of 8, so the one layout serves both ways of describing the 12-bit transport.

// Bytes of a frame of `lines` lines of `width` pixels: 2wn, 12wn/8 or 5wn/4 in integer arithmetic, as a capture
// driver computes them to split the frame.
uint64_t FrameBytes(Layout layout, uint32_t width, uint32_t lines);

// Bytes of line y and the offset where it starts in the frame.
uint32_t LineBytes(Layout layout, uint32_t width, uint32_t y);
uint64_t LineOffset(Layout layout, uint32_t width, uint32_t y);

// Packs line y from its YUY2 row (2 x width bytes) into `out` (LineBytes bytes). Bytes of a group that lie past the
// last pixel repeat the last pixel's values.
void PackLine(Layout layout, const uint8_t* yuy2Row, uint32_t width, uint32_t y, uint8_t* out);

}  // namespace sim::pattern
