// Tests of the line-doubling frame copy and the nearest-macropixel YUY2-to-RGB scaler, each against a scalar
// reference, on both row paths.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/lib/imaging/colour_convert.h"
#include "driver/lib/imaging/line_double_copy.h"
#include "driver/lib/imaging/scale_nearest_rgb.h"
#include "driver/lib/imaging/scaler.h"
#include "tests/imaging/imaging_test_support.h"

namespace {

using imaging_test::GuardedBuffer;
using imaging_test::RandomBytes;
using imaging_test::RowPath;
using Bytes = std::vector<uint8_t>;

TEST(CopyFrameLineDoubled, EachFieldLineFillsTwoRowsAndAnOddLastRowIsLeftAlone) {
  struct Case {
    int width, height;
    bool interlaced;
    int pitch;  // 0: tight
  };
  const Case cases[] = {
      {64, 32, false, 0}, {64, 32, false, 160}, {7, 5, false, 16}, {64, 32, true, 0}, {64, 32, true, 136},
      {6, 5, true, 0},  // an odd frame height: two field lines fill rows 0 to 3, row 4 is never written
      {9, 7, true, 20}, {4, 1, true, 0},  // one row, no whole field line: nothing is written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.interlaced ? "i" : "p") << " pitch " << c.pitch);
    const size_t rowBytes = 2 * static_cast<size_t>(c.width);
    const size_t pitch = c.pitch > 0 ? static_cast<size_t>(c.pitch) : rowBytes;
    const int sourceRows = c.interlaced ? c.height / 2 : c.height;
    // The 4 x 1 interlaced case has no whole field line, so one source row is allocated to keep
    // the buffer from being empty.
    const Bytes bytes = RandomBytes(rowBytes * (sourceRows > 0 ? sourceRows : 1), c.width * 31 + c.height);
    GuardedBuffer source(bytes.size());
    source.CopyFrom(bytes);
    GuardedBuffer out(pitch * c.height);
    out.Fill(0xEE);
    // The 4 x 1 interlaced call also has to return true: having nothing to write is not a refusal.
    ASSERT_TRUE(imaging::CopyFrameLineDoubled(source.data(), out.data(), c.width, c.height, c.interlaced, c.pitch));

    Bytes expected(out.size(), 0xEE);
    for (int row = 0; row < c.height; ++row) {
      const int line = c.interlaced ? row / 2 : row;
      if (c.interlaced && line >= c.height / 2) continue;
      memcpy(&expected[row * pitch], &bytes[line * rowBytes], rowBytes);
    }
    EXPECT_EQ(out.Bytes(), expected);
  }
}

// Pitch 15 is one byte below the 16-byte row of width 8. Both buffers hold a full 8 x 4 frame, and
// out is compared once at the end, so a write by any of the calls shows.
TEST(CopyFrameLineDoubled, RefusesEmptySizesAndPitchesBelowTheRow) {
  const Bytes source = RandomBytes(2 * 8 * 4, 3);
  Bytes out(2 * 8 * 4, 0xEE);
  EXPECT_FALSE(imaging::CopyFrameLineDoubled(source.data(), out.data(), 8, 4, false, 15));
  EXPECT_FALSE(imaging::CopyFrameLineDoubled(source.data(), out.data(), 0, 4, false, 0));
  EXPECT_FALSE(imaging::CopyFrameLineDoubled(source.data(), out.data(), 8, 0, true, 0));
  EXPECT_FALSE(imaging::CopyFrameLineDoubled(nullptr, out.data(), 8, 4, false, 0));
  EXPECT_EQ(out, Bytes(out.size(), 0xEE));
}

// Runs each TEST_P once per row path. SetUp picks the path under test and TearDown puts Fast back,
// so the choice does not carry over into later tests.
class NearestRgbTest : public testing::TestWithParam<RowPath> {
 protected:
  void SetUp() override { imaging_test::UseRowPath(GetParam()); }
  void TearDown() override { imaging_test::UseRowPath(RowPath::Fast); }
};

INSTANTIATE_TEST_SUITE_P(BothRowPaths, NearestRgbTest, testing::Values(RowPath::Reference, RowPath::Fast),
                         [](const auto& info) { return std::string(imaging_test::RowPathName(info.param)); });

// The scalar reference: whole source macropixels picked at the 16.16 steps (the nearest YUY2 scaler's picks for even
// widths), then converted as a frame.
Bytes ReferenceRgb(const Bytes& source, int inWidth, int inHeight, int outWidth, int outHeight, int bitCount,
                   bool bottomUp, int pitch) {
  // Steps are rounded down, and the scaler has to round alike to match. 1280 to 1920 pixels is 640
  // to 960 macropixels, so dx = 41943040 / 960 = 43690; output macropixel 3 then picks 131070 >>
  // 16 = 1, though the exact ratio would give 2.
  const uint32_t dx = static_cast<uint32_t>(inWidth / 2) * 65536u / static_cast<uint32_t>(outWidth / 2);
  const uint32_t dy = static_cast<uint32_t>(inHeight) * 65536u / static_cast<uint32_t>(outHeight);
  Bytes picked(2 * static_cast<size_t>(outWidth) * outHeight);
  for (int i = 0; i < outHeight; ++i) {
    // As dy is rounded down, i * dy stays below inHeight * 65536, so the clamp is just a guard
    // against reading past the last row.
    const int row = std::min<int>((i * dy) >> 16, inHeight - 1);
    for (int j = 0; j < outWidth / 2; ++j) {
      const int m = std::min<int>((j * dx) >> 16, inWidth / 2 - 1);
      // Copying all four bytes Y0 U Y1 V keeps both lumas with their own chroma. The offsets rely
      // on even widths, as i * outWidth / 2 must count whole macropixels.
      memcpy(&picked[(static_cast<size_t>(i) * outWidth / 2 + j) * 4], &source[(static_cast<size_t>(row) * inWidth / 2 + m) * 4], 4);
    }
  }
  // rgb starts at zero and the tested buffer at 0xEE, so padding that both routines left alone
  // would differ. The scaler has to produce the same padding bytes as the frame conversion.
  Bytes rgb(static_cast<size_t>(pitch) * outHeight);
  imaging::VideoConvertYUY2ToRGB(bitCount, bottomUp, picked.data(), rgb.data(), outWidth, outHeight, pitch);
  return rgb;
}

TEST_P(NearestRgbTest, PicksWholeMacropixelsAndConvertsThemAsTheFrameConversionDoes) {
  struct Case {
    int inWidth, inHeight, outWidth, outHeight, bitCount;
    bool bottomUp;
    int padding;
  };
  const Case cases[] = {
      {1280, 720, 1920, 1080, 32, true, 0},  {1280, 720, 1280, 720, 24, false, 0}, {64, 32, 30, 14, 24, true, 2},
      {6, 3, 200, 7, 32, false, 12},         {200, 9, 2, 1, 24, false, 0},        {130, 1, 258, 3, 32, true, 4},
      {2, 1, 2, 1, 24, false, 0},            {4096, 4, 1920, 5, 24, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inWidth << "x" << c.inHeight << " -> " << c.outWidth << "x" << c.outHeight
                                    << " RGB" << c.bitCount);
    const Bytes bytes = RandomBytes(2 * static_cast<size_t>(c.inWidth) * c.inHeight, c.inWidth + c.outHeight);
    GuardedBuffer source(bytes.size());
    source.CopyFrom(bytes);
    // Rows are rounded up to 4 bytes before the padding is added: 30 pixels at 24 bits are 90
    // bytes, rounded to 92, plus 2 gives 94. With no padding the call passes 0, and the scaler has
    // to arrive at the same rounded pitch itself.
    const int pitch = (c.outWidth * c.bitCount / 8 + 3) / 4 * 4 + c.padding;
    GuardedBuffer out(static_cast<size_t>(pitch) * c.outHeight);
    out.Fill(0xEE);
    ASSERT_TRUE(imaging::VideoScaleYUY2ToRgbNearest(c.bitCount, c.bottomUp, source.data(), out.data(), c.inWidth,
                                                    c.inHeight, c.outWidth, c.outHeight, c.padding > 0 ? pitch : 0));
    EXPECT_TRUE(out.Bytes() == ReferenceRgb(bytes, c.inWidth, c.inHeight, c.outWidth, c.outHeight, c.bitCount,
                                            c.bottomUp, pitch));
  }
}

// Pitch 47 is one byte below 16 pixels at 3 bytes, and 0x20000000 pixels at 4 bytes come to
// 0x80000000, beyond a signed 32-bit int.
TEST_P(NearestRgbTest, RefusalsWriteNothing) {
  const Bytes source = RandomBytes(2 * 8 * 4, 5);
  Bytes out(4 * 16 * 8, 0xEE);
  struct Case {
    const char* name;
    int bitCount, inWidth, inHeight, outWidth, outHeight, pitch;
  };
  const Case cases[] = {
      {"16 bits", 16, 8, 4, 16, 8, 0},       {"odd input width", 32, 7, 4, 16, 8, 0},
      {"odd output width", 32, 8, 4, 15, 8, 0}, {"no output rows", 32, 8, 4, 16, 0, 0},
      {"one-pixel input", 32, 1, 4, 16, 8, 0}, {"a pitch below the row", 24, 8, 4, 16, 8, 47},
      {"an output too wide", 32, 8, 4, 0x20000000, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(imaging::VideoScaleYUY2ToRgbNearest(c.bitCount, false, source.data(), out.data(), c.inWidth,
                                                     c.inHeight, c.outWidth, c.outHeight, c.pitch))
        << c.name;
  }
  // The cases share one buffer that is not refilled between them, so this single comparison
  // catches a write by any of them.
  EXPECT_EQ(out, Bytes(out.size(), 0xEE));
}

}  // namespace
