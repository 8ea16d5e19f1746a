// Telling pictures from message frames and reading the stamp, on the simulated input's own test picture in each
// format the driver delivers, and on pictures the driver's scaler made smaller.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/lib/imaging/colour_convert.h"
#include "driver/lib/imaging/scaler.h"
#include "sim/pattern/test_picture.h"
#include "tools/capture/frame_classifier.h"

namespace capture_tool {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;

const StampSource kChannel1{1, kWidth, kHeight};
const StampSource kChannel0{0, kWidth, kHeight};

Bytes TestPictureYuy2(unsigned channel, uint32_t frame, uint32_t width = kWidth, uint32_t height = kHeight) {
  Bytes yuy2(size_t{width} * 2 * height);
  for (uint32_t y = 0; y < height; ++y)
    sim::pattern::PatternRowYuy2(channel, frame, width, height, y, &yuy2[size_t{width} * 2 * y]);
  return yuy2;
}

Bytes ToNv12(const Bytes& yuy2) {
  Bytes nv12(size_t{kWidth} * kHeight * 3 / 2);
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint8_t* pair = &yuy2[(size_t{y} * kWidth + (x & ~1u)) * 2];
      nv12[size_t{y} * kWidth + x] = yuy2[(size_t{y} * kWidth + x) * 2];
      if (y % 2 == 0) nv12[size_t{kWidth} * kHeight + size_t{y / 2} * kWidth + x] = pair[x % 2 == 0 ? 1 : 3];
    }
  return nv12;
}

Bytes ToRgb32BottomUp(const Bytes& yuy2) {
  Bytes rgb(size_t{kWidth} * kHeight * 4);
  imaging::VideoConvertYUY2ToRGB(32, true, yuy2.data(), rgb.data(), kWidth, kHeight, kWidth * 4);
  return rgb;
}

// A message frame as the driver draws one: black YUY2 with a band of white text-like pixels in the middle.
Bytes MessageFrameYuy2() {
  Bytes yuy2(size_t{kWidth} * 2 * kHeight);
  for (size_t i = 0; i < yuy2.size(); i += 2) {
    yuy2[i] = 16;
    yuy2[i + 1] = 128;
  }
  for (uint32_t y = kHeight / 2 - 8; y < kHeight / 2 + 8; ++y)
    for (uint32_t x = kWidth / 4; x < kWidth * 3 / 4; x += 2) yuy2[(size_t{y} * kWidth + x) * 2] = 235;
  return yuy2;
}

TEST(FrameClassifier, ReadsTheStampOfTheInputsChannelInEveryFormat) {
  const Bytes yuy2 = TestPictureYuy2(1, 0x12345);
  struct Case {
    const char* name;
    FrameLayout layout;
    Bytes frame;
  };
  const Case cases[] = {
      {"YUY2", {PixelFormat::kYuy2, kWidth, kHeight}, yuy2},
      {"NV12", {PixelFormat::kNv12, kWidth, kHeight}, ToNv12(yuy2)},
      {"RGB32 bottom-up", {PixelFormat::kRgb32, kWidth, kHeight, true}, ToRgb32BottomUp(yuy2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameClass shown = ClassifyFrame(c.layout, c.frame.data(), kChannel1);
    EXPECT_FALSE(shown.message);
    EXPECT_EQ(shown.stamp, 0x12345u);
    EXPECT_EQ(ClassifyFrame(c.layout, c.frame.data(), kChannel0).stamp, std::nullopt) << "another channel's stamp";
    EXPECT_EQ(ClassifyFrame(c.layout, c.frame.data(), std::nullopt).stamp, std::nullopt) << "not asked to read it";
  }
  // Too narrow to hold the stamp's 36 cells: no stamp, and no harm.
  const FrameLayout narrow{PixelFormat::kYuy2, 256, 8};
  const Bytes small(narrow.ImageBytes(), 200);
  EXPECT_EQ(ClassifyFrame(narrow, small.data(), StampSource{0, 256, 8}).stamp, std::nullopt);
}

TEST(FrameClassifier, ReadsTheStampOfAScaledPictureWhileItsCellsKeepThreePixels) {
  // The preview pin's pictures: the input's frame made smaller by the driver's own scaler.
  constexpr uint32_t kInputWidth = 1920, kInputHeight = 1080;
  const Bytes input = TestPictureYuy2(2, 0xBEEF1, kInputWidth, kInputHeight);
  const StampSource source{2, kInputWidth, kInputHeight};
  struct Case {
    uint32_t width, height;
    bool readable;
  };
  const Case cases[] = {
      {1280, 720, true},   // cells of 5.3 pixels
      {960, 540, true},    // 4 pixels
      {720, 405, true},    // 3 pixels
      {640, 360, false},   // 2.7 pixels: too small to trust
      {800, 600, false},   // another shape: cropped or letterboxed, the top left is not the stamp's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Bytes scaled(size_t{c.width} * 2 * c.height);
    imaging::VideoScalerYUY2(nullptr, input.data(), scaled.data(), kInputWidth, kInputHeight, static_cast<int32_t>(c.width),
                             static_cast<int32_t>(c.height), 0);
    const FrameLayout layout{PixelFormat::kYuy2, c.width, c.height};
    EXPECT_EQ(StampSurvives(layout, source), c.readable);
    EXPECT_EQ(ClassifyFrame(layout, scaled.data(), source).stamp,
              c.readable ? std::optional<uint32_t>(0xBEEF1) : std::nullopt);
  }
}

TEST(FrameClassifier, ReadsTheStampOfAnUpscaledPictureButNotOfAnUnscaledOne) {
  const Bytes input = TestPictureYuy2(0, 0x2F5A3, 1280, 720);
  Bytes scaled(size_t{1920} * 2 * 1080);
  imaging::VideoScalerYUY2(nullptr, input.data(), scaled.data(), 1280, 720, 1920, 1080, 0);
  const FrameLayout layout{PixelFormat::kYuy2, 1920, 1080};
  EXPECT_EQ(ClassifyFrame(layout, scaled.data(), StampSource{0, 1280, 720}).stamp, 0x2F5A3u);
  // The same picture not scaled but placed in the frame's top left: its cells are not where a scaled picture has
  // them, and no number is read from it.
  Bytes placed(scaled.size(), 0);
  for (uint32_t row = 0; row < 720; ++row)
    std::memcpy(&placed[size_t{row} * 1920 * 2], &input[size_t{row} * 1280 * 2], size_t{1280} * 2);
  EXPECT_EQ(ClassifyFrame(layout, placed.data(), StampSource{0, 1280, 720}).stamp, std::nullopt);
}

TEST(FrameClassifier, NoTestPictureIsAMessageAndABlackFrameWithTextIs) {
  const FrameLayout layout{PixelFormat::kYuy2, kWidth, kHeight};
  for (unsigned channel = 0; channel < 8; ++channel) {
    const Bytes picture = TestPictureYuy2(channel, 7);
    EXPECT_FALSE(ClassifyFrame(layout, picture.data(), std::nullopt).message) << "channel " << channel;
  }
  const Bytes message = MessageFrameYuy2();
  const FrameClass shown = ClassifyFrame(layout, message.data(), kChannel0);
  EXPECT_TRUE(shown.message);
  EXPECT_EQ(shown.stamp, std::nullopt);
  const FrameLayout rgb{PixelFormat::kRgb32, kWidth, kHeight, true};
  EXPECT_TRUE(ClassifyFrame(rgb, ToRgb32BottomUp(message).data(), std::nullopt).message);
  const Bytes zeros(rgb.ImageBytes(), 0);
  EXPECT_TRUE(ClassifyFrame(rgb, zeros.data(), std::nullopt).message) << "the RGB canvases' black is all zeros";
}

// Text over the eight colour bars, as family 6 draws its messages, in YUY2 and RGB; the test picture of every channel
// (channel 0's starts with the same bars, under its stamp) is no such message, in any frame.
TEST(FrameClassifier, TextOverColourBarsIsAMessageAndNoTestPictureIs) {
  const FrameLayout layout{PixelFormat::kYuy2, kWidth, kHeight};
  Bytes bars = MessageFrameYuy2();
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; x += 2) {
      if (y >= kHeight / 2 - 8 && y < kHeight / 2 + 8 && x >= kWidth / 4 && x < kWidth * 3 / 4) continue;  // the text
      const sim::pattern::Yuv bar = sim::pattern::kBars[x * 8 / kWidth];
      uint8_t* pair = &bars[(size_t{y} * kWidth + x) * 2];
      pair[0] = pair[2] = bar.y;
      pair[1] = bar.u;
      pair[3] = bar.v;
    }
  EXPECT_TRUE(ClassifyFrame(layout, bars.data(), kChannel0).message);
  EXPECT_TRUE(ClassifyFrame({PixelFormat::kRgb32, kWidth, kHeight, true}, ToRgb32BottomUp(bars).data(), std::nullopt)
                  .message);
  for (unsigned channel = 0; channel < 8; ++channel)
    for (uint32_t frame : {0u, 7u, 0xFFFFFFFFu}) {
      const Bytes picture = TestPictureYuy2(channel, frame);
      EXPECT_FALSE(ClassifyFrame(layout, picture.data(), std::nullopt).message) << channel << " " << frame;
    }
}

TEST(FrameClassifier, TheHashTellsFramesApartByAnyByte) {
  Bytes frame = TestPictureYuy2(0, 3);
  const uint64_t before = FrameHash(frame.data(), frame.size());
  EXPECT_EQ(FrameHash(frame.data(), frame.size()), before);
  for (size_t at : {size_t{0}, size_t{7}, frame.size() / 2 + 3, frame.size() - 1}) {
    frame[at] ^= 0x80;
    EXPECT_NE(FrameHash(frame.data(), frame.size()), before) << at;
    frame[at] ^= 0x80;
  }
}

}  // namespace
}  // namespace capture_tool
