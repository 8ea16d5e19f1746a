// The capture layouts: frame and line sizes, line offsets and the packing of known pixels.
#include <gtest/gtest.h>

#include <vector>

#include "sim/pattern/packed_layouts.h"

namespace {

using sim::pattern::FrameBytes;
using sim::pattern::Layout;
using sim::pattern::LineBytes;
using sim::pattern::LineOffset;
using sim::pattern::PackLine;

// A YUY2 row whose bytes name themselves: Y of pixel x is `lumaBase` + x, U of pair m 0xA0 + m, V of pair m 0xB0 + m.
std::vector<uint8_t> NamedRow(uint32_t width, uint8_t lumaBase) {
  std::vector<uint8_t> row(2 * width);
  for (uint32_t x = 0; x < width; ++x) row[2 * x] = static_cast<uint8_t>(lumaBase + x);
  for (uint32_t m = 0; m < width / 2; ++m) {
    row[4 * m + 1] = static_cast<uint8_t>(0xA0 + m);
    row[4 * m + 3] = static_cast<uint8_t>(0xB0 + m);
  }
  return row;
}

std::vector<uint8_t> Packed(Layout layout, const std::vector<uint8_t>& row, uint32_t width, uint32_t y) {
  std::vector<uint8_t> out(LineBytes(layout, width, y));
  PackLine(layout, row.data(), width, y, out.data());
  return out;
}

TEST(PackedLayouts, FrameBytesFollowTheTransportArithmetic) {
  struct Case {
    Layout layout;
    uint32_t width, lines;
    uint64_t bytes;
  } cases[] = {
      {Layout::kYuy2, 1920, 1080, 4147200},
      {Layout::kPacked12, 1920, 1080, 3110400},
      {Layout::kPacked10Cycles, 1920, 1080, 2592000},
      {Layout::kYuy2, 1920, 1200, 4608000},           {Layout::kYuy2, 0, 1080, 0},
      {Layout::kPacked12, 3, 3, 13},  // 12 x 9 / 8, truncated
      {Layout::kYuy2, 65535, 65535, 2ull * 65535 * 65535},
  };
  for (const Case& c : cases) EXPECT_EQ(FrameBytes(c.layout, c.width, c.lines), c.bytes) << c.width << "x" << c.lines;
}

TEST(PackedLayouts, LinesTileTheFrameExactly) {
  for (Layout layout : {Layout::kYuy2, Layout::kPacked12, Layout::kPacked10Cycles}) {
    for (uint32_t lines : {4u, 240u, 1080u}) {
      uint64_t offset = 0;
      for (uint32_t y = 0; y < lines; ++y) {
        ASSERT_EQ(LineOffset(layout, 1920, y), offset) << static_cast<int>(layout) << " line " << y;
        offset += LineBytes(layout, 1920, y);
      }
      EXPECT_EQ(offset, FrameBytes(layout, 1920, lines));
    }
  }
  // The 10-bit cycle at width 16: 24 + 16 + 24 + 16 bytes.
  EXPECT_EQ(LineOffset(Layout::kPacked10Cycles, 16, 3), 64u);
  EXPECT_EQ(LineOffset(Layout::kPacked10Cycles, 16, 5), 104u);
}

TEST(PackedLayouts, TwelveBitLinesCarryUOnEvenAndVOnOddLines) {
  const std::vector<uint8_t> row = NamedRow(8, 0x00);
  EXPECT_EQ(Packed(Layout::kPacked12, row, 8, 0),
            (std::vector<uint8_t>{0x00, 0x01, 0x02, 0x03, 0xA0, 0xA1, 0xA2, 0xA3, 0x04, 0x05, 0x06, 0x07}));
  EXPECT_EQ(Packed(Layout::kPacked12, row, 8, 1),
            (std::vector<uint8_t>{0x00, 0x01, 0x02, 0x03, 0xB0, 0xB1, 0xB2, 0xB3, 0x04, 0x05, 0x06, 0x07}));
}

TEST(PackedLayouts, SixteenPixelGroupsOfTwentyFourBytesAreTheSameBytes) {
  // Y0..Y3 C0..C3 Y4..Y11 C4..C7 Y12..Y15, the other way the 12-bit transport is described.
  const std::vector<uint8_t> row = NamedRow(16, 0x00);
  const std::vector<uint8_t> even = {0x00, 0x01, 0x02, 0x03, 0xA0, 0xA1, 0xA2, 0xA3, 0x04, 0x05, 0x06, 0x07,
                                     0x08, 0x09, 0x0A, 0x0B, 0xA4, 0xA5, 0xA6, 0xA7, 0x0C, 0x0D, 0x0E, 0x0F};
  EXPECT_EQ(Packed(Layout::kPacked12, row, 16, 0), even);
  std::vector<uint8_t> odd = even;
  for (uint8_t& b : odd)
    if (b >= 0xA0) b += 0x10;
  EXPECT_EQ(Packed(Layout::kPacked12, row, 16, 3), odd);
}

TEST(PackedLayouts, TenBitCyclesAlternatePackedAndLumaLines) {
  const std::vector<uint8_t> row = NamedRow(16, 0x10);
  const std::vector<uint8_t> packedU = Packed(Layout::kPacked12, row, 16, 0);
  const std::vector<uint8_t> packedV = Packed(Layout::kPacked12, row, 16, 1);
  std::vector<uint8_t> luma(16);
  for (uint32_t x = 0; x < 16; ++x) luma[x] = static_cast<uint8_t>(0x10 + x);
  EXPECT_EQ(Packed(Layout::kPacked10Cycles, row, 16, 0), packedU);
  EXPECT_EQ(Packed(Layout::kPacked10Cycles, row, 16, 1), luma);
  EXPECT_EQ(Packed(Layout::kPacked10Cycles, row, 16, 2), packedV);
  EXPECT_EQ(Packed(Layout::kPacked10Cycles, row, 16, 7), luma);
}

TEST(PackedLayouts, GroupsPastTheLastPixelRepeatIt) {
  // Width 10: one 15-byte line; pixel 10 repeats pixel 9.
  const std::vector<uint8_t> row = NamedRow(10, 0x00);
  EXPECT_EQ(Packed(Layout::kPacked12, row, 10, 0),
            (std::vector<uint8_t>{0x00, 0x01, 0x02, 0x03, 0xA0, 0xA1, 0xA2, 0xA3, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
                                  0x09}));
}

}  // namespace
