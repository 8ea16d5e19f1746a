// The colour-bar canvases: eight vertical bars in every format, byte for byte against a model built here from the
// palette, and message text drawn over them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/common/ks_guids.h"
#include "driver/lib/osd/canvas_palette.h"
#include "driver/lib/osd/colour_bar_canvas.h"
#include "driver/lib/osd/message_frame.h"
#include "platform/kernel/pool.h"
#include "tests/osd/osd_test_frame.h"

namespace {

using osd::CanvasBackground;
using osd::OsdFormat;
using osd_test::FormatName;
using osd_test::kAllFormats;
using osd_test::TestFrame;

constexpr ULONG kBarColours[] = {osd::kWhite, osd::kYellow, osd::kCyan,  osd::kGreen,
                                 osd::kMagenta, osd::kRed, osd::kBlue, osd::kBlack};

ULONG BarAt(uint32_t x, uint32_t width) { return kBarColours[uint64_t{x} * 8 / width]; }

size_t PixelSize(OsdFormat format) {
  switch (format) {
    case OsdFormat::Rgb32: return 4;
    case OsdFormat::Rgb24: return 3;
    case OsdFormat::Yuy2: return 2;
    case OsdFormat::Nv12: return 1;
  }
  return 0;
}

// The frame's bytes once its bars are drawn, from the bytes it holds now: every pixel in its bar's colour; in NV12
// the chroma pair of a 2x2 block takes the colour of the block's right column, and a last odd column or line has
// no pair of its own and keeps its bytes.
std::vector<uint8_t> ExpectedBars(const TestFrame& frame) {
  std::vector<uint8_t> bytes = frame.Snapshot();
  const uint32_t width = frame.width();
  const uint32_t height = frame.height();
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const ULONG colour = BarAt(x, width);
      uint8_t* p = bytes.data() + (frame.PixelBytes(x, y) - frame.data());
      const UCHAR* bgr = osd::kRgbPalette[colour];
      const UCHAR* uyv = osd::kYuvPalette[colour];
      switch (frame.format()) {
        case OsdFormat::Rgb32:
          p[3] = 0;
          [[fallthrough]];
        case OsdFormat::Rgb24:
          std::memcpy(p, bgr, 3);
          break;
        case OsdFormat::Yuy2:
          p[0] = uyv[1];
          p[1] = x % 2 == 0 ? uyv[0] : uyv[2];
          break;
        case OsdFormat::Nv12:
          p[0] = uyv[1];
          if (x % 2 == 1 && y / 2 < height / 2) {
            uint8_t* pair = bytes.data() + size_t{width} * height + size_t{width} * (y / 2) + (x - 1);
            pair[0] = uyv[0];
            pair[1] = uyv[2];
          }
          break;
      }
    }
  }
  return bytes;
}

// The first byte at which two frames differ, as "(x, y)" of the pixel or "chroma byte n"; empty when equal.
std::string FirstDifference(const TestFrame& frame, const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  for (size_t i = 0; i < want.size(); ++i) {
    if (got[i] == want[i]) continue;
    const size_t lumaBytes = size_t{frame.width()} * frame.height() * PixelSize(frame.format());
    if (i >= lumaBytes) return "chroma byte " + std::to_string(i - lumaBytes);
    for (uint32_t y = 0; y < frame.height(); ++y)
      for (uint32_t x = 0; x < frame.width(); ++x) {
        const size_t at = static_cast<size_t>(frame.PixelBytes(x, y) - frame.data());
        if (i >= at && i < at + PixelSize(frame.format()))
          return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
  }
  return {};
}

struct BarCase {
  OsdFormat format;
  uint32_t width;
  uint32_t height;
  bool topDown;
};

TEST(ColourBarCanvas, ClearDrawsTheEightBarsOverEveryRowOfEveryFormat) {
  const BarCase cases[] = {
      {OsdFormat::Rgb32, 1920, 1080, false}, {OsdFormat::Rgb24, 1920, 1080, false},
      {OsdFormat::Yuy2, 1920, 1080, false},  {OsdFormat::Nv12, 1920, 1080, false},
      {OsdFormat::Rgb32, 100, 6, true},      {OsdFormat::Rgb24, 100, 6, false},
      // Bars of 12 and 13 pixels: a YUY2 pixel pair or an NV12 block may straddle two bars.
      {OsdFormat::Yuy2, 100, 6, false},      {OsdFormat::Nv12, 100, 6, false},
      // An odd width and height: the last NV12 column and line have no chroma pair.
      {OsdFormat::Nv12, 101, 5, false},      {OsdFormat::Rgb24, 7, 3, false},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(testing::Message() << FormatName(c.format) << " " << c.width << "x" << c.height
                                    << (c.topDown ? " top-down" : ""));
    TestFrame frame(c.format, c.width, c.height, c.topDown, CanvasBackground::ColourBars);
    const std::vector<uint8_t> want = ExpectedBars(frame);
    frame.canvas()->Clear();
    EXPECT_EQ(FirstDifference(frame, frame.Snapshot(), want), "");
    EXPECT_TRUE(frame.GuardIntact());
  }
}

TEST(ColourBarCanvas, At1920PixelsTheBarsAre240WideAndTheLastIsBlack) {
  TestFrame frame(OsdFormat::Rgb32, 1920, 4, false, CanvasBackground::ColourBars);
  frame.canvas()->Clear();
  const struct {
    uint32_t x;
    ULONG colour;
  } edges[] = {{0, osd::kWhite},    {239, osd::kWhite}, {240, osd::kYellow},  {480, osd::kCyan},
               {720, osd::kGreen},  {960, osd::kMagenta}, {1200, osd::kRed}, {1440, osd::kBlue},
               {1679, osd::kBlue},  {1680, osd::kBlack}, {1919, osd::kBlack}};
  for (uint32_t y = 0; y < 4; ++y)
    for (const auto& edge : edges) {
      SCOPED_TRACE(testing::Message() << "pixel (" << edge.x << ", " << y << ")");
      EXPECT_EQ(std::memcmp(frame.PixelBytes(edge.x, y), osd::kRgbPalette[edge.colour], 3), 0);
    }
}

TEST(ColourBarCanvas, IsMadeFromTheCanvasPoolTagsAndFreedThroughTheBaseClass) {
  const struct {
    ULONG bitCount;
    ULONG compression;
    ULONG tag;
  } cases[] = {{32, 0, osd::kRgbCanvasTag},
               {24, 0, osd::kRgbCanvasTag},
               {16, ks_guids::kFourccYuy2, osd::kYuvCanvasTag},
               {12, ks_guids::kFourccNv12, osd::kYuvCanvasTag}};
  uint8_t buffer[8 * 2 * 4] = {};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bitCount << " bits");
    CFrameCanvas* canvas = nullptr;
    OsdFormat format;
    ASSERT_EQ(osd::CreateFrameCanvas(c.bitCount, c.compression, 8, 2, buffer, &canvas, &format,
                                     CanvasBackground::ColourBars),
              STATUS_SUCCESS);
    const std::vector<platform::PoolBlock> outstanding = platform::OutstandingPool();
    bool found = false;
    for (const platform::PoolBlock& block : outstanding)
      if (block.address == canvas) found = block.tag == c.tag;
    EXPECT_TRUE(found);
    delete canvas;
    for (const platform::PoolBlock& block : platform::OutstandingPool()) EXPECT_NE(block.address, canvas);
  }
}

// The message frame's text box lands on the bars: outside the box every pixel is its bar's, inside it grey.
TEST(ColourBarCanvas, AMessageFrameDrawsItsTextOverTheBars) {
  constexpr uint32_t kWidth = 640;
  constexpr uint32_t kHeight = 480;
  for (OsdFormat format : kAllFormats) {
    SCOPED_TRACE(FormatName(format));
    TestFrame frame(format, kWidth, kHeight, false, CanvasBackground::ColourBars);
    const std::vector<uint8_t> bars = ExpectedBars(frame);
    osd::DrawMessageFrame(frame.canvas(), frame.data(), kWidth, kHeight, format, "No Video");
    const bool rgb = format == OsdFormat::Rgb32 || format == OsdFormat::Rgb24;
    uint32_t wrong = 0;
    uint32_t lit = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        // The box of "No Video" in a 640x480 frame: 183 x 53 pixels, centred. The text gives the pixel pair of
        // its right edge neutral chroma.
        const bool inBox = x >= 228 && x < 228 + 183 && y >= 213 && y < 213 + 53;
        const bool pairInBox = (x | 1) >= 228 && (x & ~1u) < 228 + 183 && y >= 213 && y < 213 + 53;
        const uint8_t* p = frame.PixelBytes(x, y);
        if (!inBox) {
          const uint8_t* want = bars.data() + (p - frame.data());
          const size_t compared = format == OsdFormat::Yuy2 && pairInBox ? 1 : PixelSize(format);
          if (std::memcmp(p, want, compared) != 0) ++wrong;
          continue;
        }
        lit += p[0] > (rgb ? 0 : 16) ? 1 : 0;
        if (rgb && (p[1] != p[0] || p[2] != p[0])) ++wrong;
        if (!rgb && frame.Chroma(x, y) != std::make_pair(uint8_t{128}, uint8_t{128})) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(lit, 1000u) << "the text is drawn";
  }
}

}  // namespace
