// The byte layouts of the capture transports.
#include "sim/pattern/packed_layouts.h"

#include <algorithm>
#include <cstring>

namespace sim::pattern {
namespace {

uint32_t PackedLineBytes(uint32_t width) { return 3 * width / 2; }

enum class Chroma { kU, kV, kNone };

Chroma ChromaOfLine(Layout layout, uint32_t y) {
  if (layout == Layout::kPacked10Cycles) {
    if (y % 4 == 0) return Chroma::kU;
    return y % 4 == 2 ? Chroma::kV : Chroma::kNone;
  }
  return y % 2 == 0 ? Chroma::kU : Chroma::kV;
}

// Readers of a YUY2 row that repeat the last pixel (or pair) for indexes past the end.
struct Yuy2Row {
  const uint8_t* bytes;
  uint32_t width;
  uint8_t Luma(uint32_t x) const { return bytes[2 * std::min(x, width - 1)]; }
  uint8_t PairChroma(uint32_t pair, Chroma which) const {
    const uint32_t pairs = width / 2;
    if (pairs == 0) return which == Chroma::kU ? bytes[1] : 128;
    return bytes[4 * std::min(pair, pairs - 1) + (which == Chroma::kU ? 1 : 3)];
  }
};

// Byte b of a packed line: luma of a pixel or chroma of a pair, by the group of 8 pixels it falls in.
uint8_t GroupByte(const Yuy2Row& row, Chroma chroma, uint32_t b) {
  const uint32_t group = b / 12, at = b % 12;
  if (at < 4) return row.Luma(8 * group + at);
  if (at < 8) return row.PairChroma(4 * group + at - 4, chroma);
  return row.Luma(8 * group + at - 4);
}

}  // namespace

uint64_t FrameBytes(Layout layout, uint32_t width, uint32_t lines) {
  const uint64_t n = static_cast<uint64_t>(width) * lines;
  switch (layout) {
    case Layout::kYuy2: return 2 * n;
    case Layout::kPacked12: return 12 * n / 8;
    case Layout::kPacked10Cycles: return 5 * n / 4;
  }
  return 0;
}

uint32_t LineBytes(Layout layout, uint32_t width, uint32_t y) {
  if (layout == Layout::kYuy2) return 2 * width;
  if (layout == Layout::kPacked10Cycles && y % 2 == 1) return width;
  return PackedLineBytes(width);
}

uint64_t LineOffset(Layout layout, uint32_t width, uint32_t y) {
  if (layout != Layout::kPacked10Cycles) return static_cast<uint64_t>(LineBytes(layout, width, 0)) * y;
  const uint64_t cycle = 2 * static_cast<uint64_t>(PackedLineBytes(width)) + 2 * width;
  uint64_t offset = (y / 4) * cycle;
  for (uint32_t earlier = y - y % 4; earlier < y; ++earlier) offset += LineBytes(layout, width, earlier);
  return offset;
}

void PackLine(Layout layout, const uint8_t* yuy2Row, uint32_t width, uint32_t y, uint8_t* out) {
  if (width == 0) return;
  if (layout == Layout::kYuy2) {
    std::memcpy(out, yuy2Row, 2 * static_cast<size_t>(width));
    return;
  }
  const Yuy2Row row{yuy2Row, width};
  const Chroma chroma = ChromaOfLine(layout, y);
  if (chroma == Chroma::kNone) {
    for (uint32_t x = 0; x < width; ++x) out[x] = row.Luma(x);
    return;
  }
  const uint32_t bytes = PackedLineBytes(width);
  for (uint32_t b = 0; b < bytes; ++b) out[b] = GroupByte(row, chroma, b);
}

}  // namespace sim::pattern
