// Tests of the YUY2 to RGB24, RGB32 and NV12 conversions.
#include "driver/lib/imaging/colour_convert.h"

#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "tests/imaging/imaging_test_support.h"

namespace {

using imaging_test::GuardedBuffer;
using imaging_test::RandomBytes;
using imaging_test::RowPath;
using Bytes = std::vector<uint8_t>;

class ColourConvertTest : public testing::TestWithParam<RowPath> {
 protected:
  void SetUp() override { imaging_test::UseRowPath(GetParam()); }
  void TearDown() override { imaging_test::UseRowPath(RowPath::Fast); }
};

INSTANTIATE_TEST_SUITE_P(BothRowPaths, ColourConvertTest, testing::Values(RowPath::Reference, RowPath::Fast),
                         [](const auto& info) { return std::string(imaging_test::RowPathName(info.param)); });

// One colour repeated over a row of 20 pixels (long enough for the vector rows), converted to RGB32; returns B, G, R
// of the last pixel after checking that every pixel agrees and has alpha 0xFF.
Bytes ConvertColour(uint8_t y, uint8_t u, uint8_t v) {
  constexpr int kWidth = 20;
  Bytes yuy2;
  for (int m = 0; m < kWidth / 2; ++m) yuy2.insert(yuy2.end(), {y, u, y, v});
  Bytes rgb(4 * kWidth, 0);
  imaging::VideoConvertYUY2ToRGB(32, false, yuy2.data(), rgb.data(), kWidth, 1, 0);
  for (int p = 0; p < kWidth; ++p) {
    EXPECT_EQ(Bytes(rgb.begin() + 4 * p, rgb.begin() + 4 * p + 4), Bytes(rgb.end() - 4, rgb.end())) << p;
  }
  EXPECT_EQ(rgb.back(), 0xFF);
  return Bytes(rgb.end() - 4, rgb.end() - 1);
}

TEST_P(ColourConvertTest, PinnedColoursIncludingTheClampsAtBothEnds) {
  struct Case {
    uint8_t y, u, v;
    Bytes bgr;
  };
  const Case cases[] = {
      {16, 128, 128, {0, 0, 0}},         // black
      {235, 128, 128, {255, 255, 255}},  // white
      {0, 128, 128, {0, 0, 0}},          // luma below 16 is 16
      {126, 128, 128, {128, 128, 128}}, {100, 100, 150, {41, 91, 133}},
      {200, 150, 100, {255, 228, 169}},  // B 259 clamps
      {60, 180, 90, {156, 62, 0}},       // R -9 clamps
      {180, 70, 200, {74, 155, 255}},    // R 306 clamps
      {16, 0, 0, {0, 154, 0}},           // B -258, R -204
      {15, 90, 240, {0, 0, 179}},        // same as Y = 16
      {235, 16, 16, {29, 255, 76}},      // G 390
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertColour(c.y, c.u, c.v), c.bgr) << int(c.y) << "," << int(c.u) << "," << int(c.v);
  }
}

// A second oracle: the BT.601 limited-range conversion in floating point, rounded to nearest. The integer formula
// agrees with it to within 1 on every channel over the whole YUV cube.
TEST_P(ColourConvertTest, AgreesWithFloatingPointBt601WithinOne) {
  constexpr double kr = 0.299, kb = 0.114, kg = 1 - kr - kb;
  constexpr double lumaScale = 255.0 / 219.0, chromaScale = 255.0 / 224.0;
  auto quantise = [](double x) { return x < 0 ? 0.0 : (x > 255 ? 255.0 : floor(x + 0.5)); };
  // One row per (U, V) pair, all 256 luma values along it.
  constexpr int kWidth = 256;
  Bytes yuy2(2 * kWidth), rgb(4 * kWidth);
  for (int u = 0; u < 256; ++u) {
    for (int v = 0; v < 256; ++v) {
      for (int m = 0; m < kWidth / 2; ++m) {
        yuy2[4 * m] = static_cast<uint8_t>(2 * m);
        yuy2[4 * m + 1] = static_cast<uint8_t>(u);
        yuy2[4 * m + 2] = static_cast<uint8_t>(2 * m + 1);
        yuy2[4 * m + 3] = static_cast<uint8_t>(v);
      }
      imaging::VideoConvertYUY2ToRGB(32, false, yuy2.data(), rgb.data(), kWidth, 1, 0);
      const double d = u - 128, e = v - 128;
      for (int y = 0; y < 256; ++y) {
        const double luma = lumaScale * ((y < 16 ? 16 : y) - 16);
        const double r = luma + chromaScale * 2 * (1 - kr) * e;
        const double g = luma - chromaScale * 2 * (1 - kb) * kb / kg * d - chromaScale * 2 * (1 - kr) * kr / kg * e;
        const double b = luma + chromaScale * 2 * (1 - kb) * d;
        const uint8_t* px = &rgb[4 * y];
        ASSERT_LE(fabs(px[0] - quantise(b)), 1.0) << "B of " << y << "," << u << "," << v;
        ASSERT_LE(fabs(px[1] - quantise(g)), 1.0) << "G of " << y << "," << u << "," << v;
        ASSERT_LE(fabs(px[2] - quantise(r)), 1.0) << "R of " << y << "," << u << "," << v;
      }
    }
  }
}

TEST_P(ColourConvertTest, RowsArePaddedWithZerosAndBottomUpReversesThem) {
  // Width 6: RGB24 rows of 18 bytes, aligned to 20; RGB32 rows of 24. Pitches 0 (aligned) and wider.
  constexpr int kWidth = 6, kHeight = 3;
  const Bytes yuy2 = RandomBytes(2 * kWidth * kHeight, 3);
  for (int bitCount : {24, 32}) {
    const int pixelBytes = bitCount / 8;
    const int rowBytes = pixelBytes * kWidth;
    for (int pitch : {0, 32}) {
      const int rowPitch = pitch > 0 ? pitch : (rowBytes + 3) / 4 * 4;
      Bytes topDown(rowPitch * kHeight, 0xEE), bottomUp(rowPitch * kHeight, 0xEE);
      imaging::VideoConvertYUY2ToRGB(bitCount, false, yuy2.data(), topDown.data(), kWidth, kHeight, pitch);
      imaging::VideoConvertYUY2ToRGB(bitCount, true, yuy2.data(), bottomUp.data(), kWidth, kHeight, pitch);
      for (int row = 0; row < kHeight; ++row) {
        const uint8_t* line = &topDown[row * rowPitch];
        // Each pixel is its own colour: compare with the single-colour conversion.
        for (int p = 0; p < kWidth; ++p) {
          const uint8_t* src = &yuy2[row * 2 * kWidth + 4 * (p / 2)];
          const Bytes bgr = ConvertColour(src[(p % 2) * 2], src[1], src[3]);
          EXPECT_EQ(Bytes(line + p * pixelBytes, line + p * pixelBytes + 3), bgr);
          if (bitCount == 32) {
            EXPECT_EQ(line[p * pixelBytes + 3], 0xFF);
          }
        }
        EXPECT_EQ(Bytes(line + rowBytes, line + rowPitch), Bytes(rowPitch - rowBytes, 0)) << "padding";
        EXPECT_EQ(
            Bytes(bottomUp.begin() + (kHeight - 1 - row) * rowPitch, bottomUp.begin() + (kHeight - row) * rowPitch),
            Bytes(line, line + rowPitch));
      }
    }
  }
}

TEST_P(ColourConvertTest, OddOrNegativeWidthsAndShortPitchesWriteNothing) {
  struct Case {
    const char* name;
    int bitCount, width, pitch;
  };
  const Case cases[] = {{"odd width", 32, 5, 0},
                        {"negative width", 32, -2, 64},
                        {"RGB24 pitch below the aligned row", 24, 6, 19},
                        {"RGB32 pitch below the row", 32, 6, 20}};
  const Bytes yuy2 = RandomBytes(64, 4);
  for (const Case& c : cases) {
    GuardedBuffer rgb(64);
    rgb.Fill(0xEE);
    imaging::VideoConvertYUY2ToRGB(c.bitCount, false, yuy2.data(), rgb.data(), c.width, 2, c.pitch);
    EXPECT_EQ(rgb.Bytes(), Bytes(64, 0xEE)) << c.name;
  }
}

TEST_P(ColourConvertTest, Nv12TakesLumaFromEveryRowAndChromaFromEvenRowsOnly) {
  // 1920 x 1081: 1081 luma rows, then 540 chroma rows from source rows 0, 2, ..., 1078.
  constexpr int kWidth = 1920, kHeight = 1081, kPitch = 1920;
  const Bytes yuy2 = RandomBytes(2 * kWidth * kHeight, 5);
  const size_t planes = static_cast<size_t>(kPitch) * (kHeight + kHeight / 2);
  GuardedBuffer nv12(planes);
  imaging::VideoConvertYUY2ToNV12(yuy2.data(), nv12.data(), kWidth, kHeight, kPitch);
  for (int row : {0, 1, 1080}) {
    for (int x = 0; x < kWidth; ++x) ASSERT_EQ(nv12.data()[row * kPitch + x], yuy2[row * 2 * kWidth + 2 * x]);
  }
  const uint8_t* chroma = nv12.data() + kHeight * kPitch;
  for (int k : {0, 1, 539}) {
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_EQ(chroma[k * kPitch + x], yuy2[2 * k * 2 * kWidth + 2 * x + 1]) << "chroma row " << k;
    }
  }
}

TEST_P(ColourConvertTest, Nv12OfAnOddWidthEndsOnTheHalfMacropixel) {
  // Width 5: luma Y0 Y1 Y0 Y1 Y0 and chroma U V U V U per row.
  const Bytes yuy2 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  Bytes nv12(3 * 5, 0xEE);
  imaging::VideoConvertYUY2ToNV12(yuy2.data(), nv12.data(), 5, 2, 5);
  EXPECT_EQ(nv12, (Bytes{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 2, 4, 6, 8, 10}));
}

TEST_P(ColourConvertTest, Nv12RefusesEmptyFramesAndPitchesShorterThanARow) {
  const Bytes yuy2 = RandomBytes(2 * 16 * 4, 6);
  for (int pitch : {0, -16, 15}) {
    GuardedBuffer nv12(16 * 6);
    nv12.Fill(0xEE);
    imaging::VideoConvertYUY2ToNV12(yuy2.data(), nv12.data(), 16, 4, pitch);
    EXPECT_EQ(nv12.Bytes(), Bytes(16 * 6, 0xEE)) << "pitch " << pitch;
  }
}

}  // namespace
