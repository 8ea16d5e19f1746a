// Tests of the nearest-macropixel YUY2-to-NV12 scaler against a scalar reference, on both row paths.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/lib/imaging/scale_nearest_nv12.h"
#include "tests/imaging/imaging_test_support.h"

namespace {

using imaging_test::GuardedBuffer;
using imaging_test::RandomBytes;
using imaging_test::RowPath;
using Bytes = std::vector<uint8_t>;

class Nv12NearestTest : public testing::TestWithParam<RowPath> {
 protected:
  void SetUp() override { imaging_test::UseRowPath(GetParam()); }
  void TearDown() override { imaging_test::UseRowPath(RowPath::Fast); }
};

INSTANTIATE_TEST_SUITE_P(BothRowPaths, Nv12NearestTest, testing::Values(RowPath::Reference, RowPath::Fast),
                         [](const auto& info) { return std::string(imaging_test::RowPathName(info.param)); });

// The picks written out one byte at a time, over an image `fill`ed beforehand: what is not picked stays.
void ReferenceNv12(const Bytes& source, int inWidth, int inHeight, int outWidth, int outHeight, size_t pitch,
                   Bytes& image) {
  const uint32_t sourceMacropixels = inWidth / 2, outputMacropixels = outWidth / 2;
  // The step is truncated, and the expected bytes depend on that: 720 rows to 1080 give 43690, not
  // 43690.67. The product is 32-bit, so inHeight must stay below 65536.
  const uint32_t dy = static_cast<uint32_t>(inHeight) * 65536u / static_cast<uint32_t>(outHeight);
  const uint32_t dx = sourceMacropixels * 65536u / outputMacropixels;
  auto pick = [&](int row, uint32_t j, int byte) {
    // For 1280 to 1920 wide, dx is 43690 and j = 0, 1, 2, 3 pick macropixels 0, 0, 1, 1; the last
    // is 131070 >> 16, just short of 2. As dx is rounded down, the clamp is only a bound.
    const uint32_t m = std::min<uint32_t>((j * dx) >> 16, sourceMacropixels - 1);
    return source[static_cast<size_t>(row) * 2 * inWidth + 4 * m + byte];
  };
  for (int y = 0; y < outHeight; ++y) {
    const int row = static_cast<int>(std::min<uint32_t>((y * dy) >> 16, inHeight - 1));
    for (uint32_t j = 0; j < outputMacropixels; ++j) {
      // Both luma bytes come from the same source macropixel, so enlarging repeats pairs of
      // pixels, not single ones.
      image[y * pitch + 2 * j] = pick(row, j, 0);
      image[y * pitch + 2 * j + 1] = pick(row, j, 2);
    }
  }
  // The chroma plane follows outHeight full rows of pitch bytes, padding included.
  const size_t chroma = static_cast<size_t>(outHeight) * pitch;
  for (int y = 0; y < outHeight / 2; ++y) {
    // Chroma row y uses the source row of luma row 2y. The doubling comes before the shift: with
    // dy = 43690, y = 1 gives 87380 >> 16 = 1, whereas shifting first would give 0.
    const int row = static_cast<int>(std::min<uint32_t>((y * 2 * dy) >> 16, inHeight - 1));
    for (uint32_t j = 0; j < outputMacropixels; ++j) {
      image[chroma + y * pitch + 2 * j] = pick(row, j, 1);
      image[chroma + y * pitch + 2 * j + 1] = pick(row, j, 3);
    }
  }
}

TEST_P(Nv12NearestTest, PicksWholeMacropixelsIntoBothPlanes) {
  struct Case {
    int inWidth, inHeight, outWidth, outHeight;
    int padding;  // pitch - output width; 0 passes a pitch of 0
  };
  const Case cases[] = {
      {1280, 720, 1920, 1080, 0},  // enlargement
      {1280, 720, 1280, 720, 0},   // the same size: every macropixel in turn
      {1920, 1080, 1920, 1080, 64},
      {4096, 2160, 1920, 1080, 0},  // reduction across and down
      {1920, 1080, 1280, 720, 28},
      {6, 3, 200, 8, 6},    {130, 1, 258, 4, 0}, {200, 9, 2, 2, 0}, {2, 1, 2, 2, 0},
      {1366, 768, 1280, 720, 0},  // a width that is even but not a multiple of four
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inWidth << "x" << c.inHeight << " -> " << c.outWidth << "x" << c.outHeight
                                    << " padding " << c.padding);
    const Bytes bytes = RandomBytes(2 * static_cast<size_t>(c.inWidth) * c.inHeight, c.inWidth * 7 + c.outHeight);
    GuardedBuffer source(bytes.size());
    source.CopyFrom(bytes);
    const size_t pitch = static_cast<size_t>(c.outWidth + c.padding);
    // The last chroma row ends at the guard page: a write past the output width there faults.
    GuardedBuffer out(pitch * (c.outHeight * 3 / 2 - 1) + c.outWidth);
    out.Fill(0xEE);
    ASSERT_TRUE(imaging::VideoScaleYUY2ToNv12Nearest(source.data(), out.data(), c.inWidth, c.inHeight, c.outWidth,
                                                     c.outHeight, c.padding > 0 ? static_cast<int>(pitch) : 0));
    // Starting from the same 0xEE as the output makes the comparison cover the padding, so a stray
    // write there fails too.
    Bytes expected(out.size(), 0xEE);
    ReferenceNv12(bytes, c.inWidth, c.inHeight, c.outWidth, c.outHeight, pitch, expected);
    EXPECT_TRUE(out.Bytes() == expected);
  }
}

TEST_P(Nv12NearestTest, EnlargingTakesLumaRowZeroFromSourceRowZeroAndChromaFromEveryOtherStep) {
  // 1280x720 -> 1920x1080: dy = 43690, so chroma row y comes from source row (2y x 43690) >> 16; rows of one value
  // each show which source row landed where.
  const int inWidth = 1280, inHeight = 720, outWidth = 1920, outHeight = 1080;
  Bytes source(2 * static_cast<size_t>(inWidth) * inHeight);
  for (int row = 0; row < inHeight; ++row) {
    for (int x = 0; x < 2 * inWidth; ++x) {
      // Values wrap at 256, so rows 256 apart look alike; nearer rows differ.
      source[row * 2 * inWidth + x] = static_cast<uint8_t>(x % 2 == 0 ? row : row + 100);  // luma row, chroma row + 100
    }
  }
  Bytes out(static_cast<size_t>(outWidth) * outHeight * 3 / 2);
  ASSERT_TRUE(
      imaging::VideoScaleYUY2ToNv12Nearest(source.data(), out.data(), inWidth, inHeight, outWidth, outHeight, 0));
  // A chroma byte of source row 0 would be 100, so 0 at both ends shows luma from that row.
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[outWidth - 1], 0);
  const uint32_t dy = 720u * 65536u / 1080u;
  const size_t chroma = static_cast<size_t>(outWidth) * outHeight;
  for (int y : {0, 1, 2, 3, 269, 539}) {
    // Row 3 gives 6 x 43690 = 262140, and >> 16 that is source row 3, expected value 103; an exact
    // 2:3 ratio would give row 4. Row 539 gives source row 718, whose 818 wraps to 50.
    const uint32_t row = (y * 2 * dy) >> 16;
    EXPECT_EQ(out[chroma + static_cast<size_t>(y) * outWidth], static_cast<uint8_t>(row + 100)) << "chroma row " << y;
  }
}

TEST_P(Nv12NearestTest, RefusalsWriteNothing) {
  const Bytes source = RandomBytes(2 * 8 * 4, 5);
  // 16 x 12 bytes is a whole tight NV12 frame of 16 x 8: 128 luma bytes and 64 chroma.
  Bytes out(16 * 12, 0xEE);
  struct Case {
    const char* name;
    int inWidth, inHeight, outWidth, outHeight, pitch;
  };
  const Case cases[] = {
      {"odd input width", 7, 4, 16, 8, 0},    {"odd output width", 8, 4, 15, 8, 0},
      {"odd output height", 8, 4, 16, 7, 0},  {"one-pixel input", 1, 4, 16, 8, 0},
      {"no input rows", 8, 0, 16, 8, 0},      {"no output rows", 8, 4, 16, 0, 0},
      {"a pitch below the row", 8, 4, 16, 8, 15},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(imaging::VideoScaleYUY2ToNv12Nearest(source.data(), out.data(), c.inWidth, c.inHeight, c.outWidth,
                                                      c.outHeight, c.pitch))
        << c.name;
  }
  // The sizes here are valid, so the null pointer is the only ground for refusal.
  EXPECT_FALSE(imaging::VideoScaleYUY2ToNv12Nearest(nullptr, out.data(), 8, 4, 16, 8, 0));
  EXPECT_FALSE(imaging::VideoScaleYUY2ToNv12Nearest(source.data(), nullptr, 8, 4, 16, 8, 0));
  // The buffer is shared by all the calls above, so this one check covers each of them.
  EXPECT_EQ(out, Bytes(out.size(), 0xEE));
}

}  // namespace
