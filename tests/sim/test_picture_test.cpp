// The test picture: bars, the moving block and the stamp at known pixels; the YUY2 row layout; no sentinel bytes.
#include "sim/pattern/test_picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using sim::pattern::BlockRect;
using sim::pattern::DecodeStamp;
using sim::pattern::kBars;
using sim::pattern::kBlockColour;
using sim::pattern::PatternPixel;
using sim::pattern::PatternRowYuy2;
using sim::pattern::Stamp;
using sim::pattern::Yuv;

std::vector<uint8_t> PictureYuy2(unsigned channel, uint32_t frame, uint32_t width, uint32_t height) {
  std::vector<uint8_t> picture(2 * static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) PatternRowYuy2(channel, frame, width, height, y, &picture[2 * width * y]);
  return picture;
}

TEST(TestPicture, BarsRunLeftToRightAndStartWithTheChannelsBar) {
  for (unsigned channel : {0u, 2u, 7u}) {
    for (uint32_t bar = 0; bar < 8; ++bar) {
      const uint32_t x = 120 + 240 * bar;  // the middle of each 240-pixel bar of a 1920-pixel picture
      EXPECT_EQ(PatternPixel(channel, 0, 1920, 1080, x, 1000), kBars[(bar + channel) % 8]) << channel << " " << bar;
    }
  }
  EXPECT_EQ(PatternPixel(0, 0, 1920, 1080, 239, 1000), kBars[0]);
  EXPECT_EQ(PatternPixel(0, 0, 1920, 1080, 240, 1000), kBars[1]);
}

TEST(TestPicture, TheBlockMovesRightEveryFrameAndWraps) {
  // 1920 x 1080: a 64-pixel block on rows 508..571, 117 positions 16 pixels apart.
  struct Case {
    uint32_t frame, left;
  } cases[] = {{0, 0}, {1, 16}, {3, 48}, {116, 1856}, {117, 0}, {118, 16}};
  for (const Case& c : cases) {
    const sim::pattern::Rect block = BlockRect(c.frame, 1920, 1080);
    EXPECT_EQ(block.x, c.left) << c.frame;
    EXPECT_EQ(block.y, 508u);
    EXPECT_EQ(PatternPixel(0, c.frame, 1920, 1080, c.left, 508), kBlockColour) << c.frame;
    EXPECT_EQ(PatternPixel(0, c.frame, 1920, 1080, c.left + 63, 571), kBlockColour) << c.frame;
    EXPECT_NE(PatternPixel(0, c.frame, 1920, 1080, c.left + 64, 540), kBlockColour) << c.frame;
    EXPECT_NE(PatternPixel(0, c.frame, 1920, 1080, c.left, 572), kBlockColour) << c.frame;
  }
  // The block's top row stays on a multiple of 4, so 4:2:0 layouts carry its chroma whole: 1920 x 540 centres it
  // at row 238 and the board draws it from row 236.
  EXPECT_EQ(BlockRect(0, 1920, 540).y, 236u);
  // A picture narrower and lower than the block holds it whole, without moving.
  const sim::pattern::Rect small = BlockRect(5, 40, 30);
  EXPECT_EQ(small.x, 0u);
  EXPECT_EQ(small.width, 40u);
  EXPECT_EQ(small.height, 30u);
}

TEST(TestPicture, TheStampCarriesFrameNumberAndChannel) {
  const Stamp cases[] = {{0, 0}, {1, 1}, {3, 0xDEADBEEF}, {15, 0xFFFFFFFF}, {2, 65536}};
  for (const Stamp& stamp : cases) {
    const std::vector<uint8_t> picture = PictureYuy2(stamp.channel, stamp.frame, 320, 16);
    EXPECT_EQ(DecodeStamp(picture.data(), 320, 16, 640), stamp) << stamp.frame;
  }
  // Bit 0 of frame 1 is cell 0 (white), bit 1 cell 1 (black).
  EXPECT_EQ(PatternPixel(0, 1, 320, 16, 4, 4).y, 235);
  EXPECT_EQ(PatternPixel(0, 1, 320, 16, 12, 4).y, 16);
  // Too narrow or too low for the 36 cells: no stamp is read.
  std::vector<uint8_t> narrow = PictureYuy2(0, 5, 287, 16);
  EXPECT_FALSE(DecodeStamp(narrow.data(), 287, 16, 574));
  std::vector<uint8_t> low = PictureYuy2(0, 5, 320, 7);
  EXPECT_FALSE(DecodeStamp(low.data(), 320, 7, 640));
}

TEST(TestPicture, Yuy2RowsCarryEachPairsChromaFromItsFirstPixel) {
  // Width 5: pixel x shows bar x * 8 / 5, that is bars 0, 1, 3, 4 and 6; the odd last pixel has Y and U only.
  uint8_t row[10];
  PatternRowYuy2(0, 0, 5, 100, 99, row);
  const Yuv p0 = kBars[0], p1 = kBars[1], p2 = kBars[3], p3 = kBars[4], p4 = kBars[6];
  const uint8_t expected[10] = {p0.y, p0.u, p1.y, p0.v, p2.y, p2.u, p3.y, p2.v, p4.y, p4.u};
  EXPECT_EQ(std::vector<uint8_t>(row, row + 10), std::vector<uint8_t>(expected, expected + 10));
}

TEST(TestPicture, NoColourHasTheSentinelByte) {
  // The consumed-frame word 0x55AAAA55 needs bytes 0x55; with none in any colour it cannot form in any layout.
  std::vector<Yuv> colours(std::begin(kBars), std::end(kBars));
  colours.insert(colours.end(),
                 {kBlockColour, sim::pattern::kStampOne, sim::pattern::kStampZero, sim::pattern::kBlack});
  for (const Yuv& c : colours) {
    EXPECT_NE(c.y, 0x55);
    EXPECT_NE(c.u, 0x55);
    EXPECT_NE(c.v, 0x55);
  }
}

}  // namespace
