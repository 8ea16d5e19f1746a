// Tests of the brightness, contrast and saturation adjustment.
#include "driver/lib/imaging/picture_adjust.h"

#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "tests/imaging/imaging_test_support.h"

namespace {

using imaging_test::GuardedBuffer;
using imaging_test::RowPath;
using Bytes = std::vector<uint8_t>;

class PictureAdjustTest : public testing::TestWithParam<RowPath> {
 protected:
  void SetUp() override { imaging_test::UseRowPath(GetParam()); }
  void TearDown() override { imaging_test::UseRowPath(RowPath::Fast); }
};

INSTANTIATE_TEST_SUITE_P(BothRowPaths, PictureAdjustTest, testing::Values(RowPath::Reference, RowPath::Fast),
                         [](const auto& info) { return std::string(imaging_test::RowPathName(info.param)); });

// The adjustment computed in floating point: T(x / 256) is the quotient truncated toward zero.
uint8_t Oracle(int sample, int offset, int gain) {
  const double adjusted = trunc(static_cast<double>(gain) * (sample + offset - 128) / 256.0) + 128.0;
  return static_cast<uint8_t>(adjusted < 0 ? 0 : (adjusted > 255 ? 255 : adjusted));
}

TEST_P(PictureAdjustTest, WorkedExamples) {
  struct Case {
    const char* name;
    int contrastGain, brightnessOffset, saturationGain;
    Bytes in, out;  // one macropixel Y0 U Y1 V
  };
  const Case cases[] = {
      {"brightness 160 adds 32 to luma, clamped", 256, 32, 256, {100, 77, 240, 200}, {132, 77, 255, 200}},
      {"contrast 0 makes luma 128", 0, 0, 256, {3, 10, 250, 20}, {128, 10, 128, 20}},
      {"saturation 0 makes chroma 128", 256, 0, 0, {3, 10, 250, 240}, {3, 128, 250, 128}},
      {"-256 / 256 truncates to -1", 256, 0, 256, {127, 128, 127, 128}, {127, 128, 127, 128}},
      {"-200 / 256 truncates to 0", 200, 0, 256, {127, 128, 126, 128}, {128, 128, 127, 128}},
      {"brightness 0 pulls luma down by 128", 256, -128, 256, {0, 128, 255, 128}, {0, 128, 127, 128}},
      {"saturation 255 doubles chroma away from 128", 256, 0, 510, {128, 100, 128, 150}, {128, 73, 128, 171}},
  };
  for (const Case& c : cases) {
    Bytes frame = c.in;
    imaging::VideoAdjustBuffer(frame.data(), 2, 1, c.contrastGain, c.brightnessOffset, c.saturationGain);
    EXPECT_EQ(frame, c.out) << c.name;
  }
}

// Every sample value under gains and offsets a pin derives (including the extremes) and arbitrary 32-bit ones.
TEST_P(PictureAdjustTest, EverySampleValueMatchesTheTruncatingOracle) {
  struct Gains {
    int contrast, offset, saturation;
  };
  const Gains settings[] = {{256, 0, 256},    {0, -128, 0},    {510, 127, 510},   {2, -127, 508},    {300, -5, 20},
                            {256, -128, 256}, {-300, 40, -77}, {40000, 3, 70000}, {1 << 20, -200, 1}};
  for (const Gains& g : settings) {
    // 257 macropixels: Y0 and U walk up through every value, Y1 and V down.
    Bytes frame;
    for (int i = 0; i < 257; ++i) {
      const uint8_t up = static_cast<uint8_t>(i), down = static_cast<uint8_t>(255 - i);
      frame.insert(frame.end(), {up, up, down, down});
    }
    const Bytes before = frame;
    imaging::VideoAdjustBuffer(frame.data(), 2, 257, g.contrast, g.offset, g.saturation);
    for (size_t b = 0; b < frame.size(); ++b) {
      const bool luma = b % 2 == 0;
      ASSERT_EQ(frame[b], Oracle(before[b], luma ? g.offset : 0, luma ? g.contrast : g.saturation))
          << "byte " << b << " gains " << g.contrast << "/" << g.offset << "/" << g.saturation;
    }
  }
}

// Every sample value under every gain a pin derives (2 x control, luma and chroma gains running opposite ways) at
// the brightness offsets where the sign handling and clamps change, and under odd gains at the limits of the fast
// row (a 32767 gain is its largest; 32768 takes the reference row).
TEST_P(PictureAdjustTest, EveryPinGainMatchesTheTruncatingOracle) {
  struct Gains {
    int contrast, saturation;
  };
  std::vector<Gains> gains;
  for (int control = 0; control <= 255; ++control) gains.push_back({2 * control, 510 - 2 * control});
  for (int odd : {1, 127, 129, 255, 257, 511, 32767, 32768}) gains.push_back({odd, odd});
  // 263 macropixels: sixteen 16-macropixel steps, one step of 4 and 3 macropixels left to the reference row. Y0 and
  // U walk up through every value, Y1 and V down.
  constexpr int kMacropixels = 263;
  Bytes source;
  for (int i = 0; i < kMacropixels; ++i) {
    const uint8_t up = static_cast<uint8_t>(i), down = static_cast<uint8_t>(255 - i);
    source.insert(source.end(), {up, up, down, down});
  }
  for (const Gains& g : gains) {
    for (int offset : {-128, -127, -1, 0, 1, 64, 127}) {
      Bytes frame = source;
      imaging::VideoAdjustBuffer(frame.data(), 2, kMacropixels, g.contrast, offset, g.saturation);
      for (size_t b = 0; b < frame.size(); ++b) {
        const bool luma = b % 2 == 0;
        ASSERT_EQ(frame[b], Oracle(source[b], luma ? offset : 0, luma ? g.contrast : g.saturation))
            << "byte " << b << " gains " << g.contrast << "/" << offset << "/" << g.saturation;
      }
    }
  }
}

TEST_P(PictureAdjustTest, PitchedFramesAdjustWholeMacropixelsOfEachRowOnly) {
  // Width 1918 at pitch 3840: 959 macropixels per row, the last 4 bytes of each row untouched.
  constexpr int kWidth = 1918, kHeight = 3, kPitch = 3840;
  const auto adjustment = imaging::MakePictureAdjustment(160, 128, 128);
  Bytes frame(kPitch * kHeight, 100);
  imaging::VideoAdjustParamsSSE(adjustment, frame.data(), kWidth, kHeight, kPitch);
  for (int row = 0; row < kHeight; ++row) {
    for (int b = 0; b < kPitch; ++b) {
      const uint8_t expected = b >= 2 * kWidth || b % 2 == 1 ? 100 : 132;
      ASSERT_EQ(frame[row * kPitch + b], expected) << "row " << row << " byte " << b;
    }
  }
}

TEST_P(PictureAdjustTest, TightFramesAdjustHalfTheirPixelCountInMemoryOrder) {
  // Width 3 x height 3 at pitch 0 or 2 x width: (3 x 3) / 2 = 4 macropixels, the last 2 bytes untouched.
  const auto adjustment = imaging::MakePictureAdjustment(128, 0, 128);
  for (int pitch : {0, -4, 6}) {
    Bytes frame(18, 10);
    imaging::VideoAdjustParamsSSE(adjustment, frame.data(), 3, 3, pitch);
    Bytes expected(18, 10);
    for (int b = 0; b < 16; b += 2) expected[b] = 128;
    EXPECT_EQ(frame, expected) << "pitch " << pitch;
  }
}

TEST_P(PictureAdjustTest, NothingIsWrittenWhenNeutralEmptyOrTheRowsWouldOverlap) {
  struct Case {
    const char* name;
    uint32_t brightness, contrast, saturation;
    int width, height, pitch;
  };
  const Case cases[] = {
      {"all three at 128 (only the low 8 bits count)", 0x180, 128, 0xFF80, 720, 4, 1440},
      {"no macropixels", 200, 128, 128, 1, 1, 0},
      {"no rows", 200, 128, 128, 720, 0, 1500},
      // 720 x 400 at pitch 1400 would adjust 40 bytes past the end of the frame.
      {"pitch below a row", 200, 128, 128, 720, 400, 1400},
  };
  for (const Case& c : cases) {
    const size_t bytes = c.pitch > 0 ? static_cast<size_t>(c.pitch) * (c.height > 0 ? c.height : 1) : 64;
    GuardedBuffer frame(bytes);
    frame.Fill(7);
    imaging::VideoAdjustParamsSSE(imaging::MakePictureAdjustment(c.brightness, c.contrast, c.saturation), frame.data(),
                                  c.width, c.height, c.pitch);
    EXPECT_EQ(frame.Bytes(), Bytes(bytes, 7)) << c.name;
  }
}

TEST(PictureAdjustmentValues, AreDerivedFromTheLowByteOfEachControl) {
  const auto a = imaging::MakePictureAdjustment(0x1FF, 0x100, 0x7F);
  EXPECT_EQ(a.brightness, 0xFF);
  EXPECT_EQ(a.contrast, 0);
  EXPECT_EQ(a.saturation, 0x7F);
  EXPECT_EQ(a.brightnessOffset, 127);
  EXPECT_EQ(a.contrastGain, 0);
  EXPECT_EQ(a.saturationGain, 254);
}

}  // namespace
