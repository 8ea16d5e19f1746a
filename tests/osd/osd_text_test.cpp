// The anti-aliased message text: box geometry of the measured texts in every format, glyph pixels, grey writers,
// and the frames it refuses.
#include <gtest/gtest.h>

#include <string>

#include "driver/lib/osd/osd_glyphs.h"
#include "driver/lib/osd/osd_text.h"
#include "tests/osd/osd_test_frame.h"

namespace {

using osd::OsdFormat;
using osd_test::FormatName;
using osd_test::kAllFormats;
using osd_test::LumaOfLevel;
using osd_test::TestFrame;

// Draws text or single pixels on TestFrames and judges the result by which pixels changed and to
// what level. Geometry is checked against fixed boxes, pixel values against the glyph table, and
// formats against one RGB32 reference picture. Grey levels are compared directly in RGB and
// through LumaOfLevel in YUV, so one expectation serves all formats. The refusal cases reverse the
// question and require that neither the frame nor a second buffer changes.
bool IsRgb(OsdFormat format) { return format == OsdFormat::Rgb32 || format == OsdFormat::Rgb24; }

// Takes size, format and buffer from the frame itself, so the call agrees with its canvas; tests
// that need a mismatch call osd::DrawOsdText directly.
void Draw(TestFrame& frame, const char* text, bool inverted = false) {
  osd::DrawOsdText(frame.canvas(), frame.data(), frame.width(), frame.height(), frame.format(), text, inverted);
}

// Left and top are inclusive, and the box ends just before left + width and top + height.
struct Box {
  uint32_t left, top, width, height;
};

TEST(OsdText, MeasuredTextsGetTheirBoxInEveryFormat) {
  struct Case {
    const char* text;
    uint32_t frameWidth, frameHeight;
    Box box;
  };
  // The boxes follow from a text height of a ninth of the frame, kept between 16 and 180 lines,
  // and a width of units x height / 52, rounded down and centred. For "HDCP Protection" on
  // 1280x720 that is 80 lines, 326 x 80 / 52 = 501 pixels and a left edge of (1280 - 501) / 2 =
  // 389. The long resolution text has 574 units, so 180 lines would need 1986 pixels; at 88 lines
  // it takes 971 and fits in 1080.
  const Case cases[] = {
      {"No Video", 1920, 1080, {752, 480, 415, 120}},
      {"No Video", 640, 480, {228, 213, 183, 53}},
      {"HDCP Protection", 1280, 720, {389, 320, 501, 80}},
      {"IN[1920X1080]->[1080X1920]", 1080, 1920, {54, 916, 971, 88}},  // too wide at 180 lines: height reduced
      {"No Video", 640, 100, {292, 42, 55, 16}},                       // the smallest text height
      {"No Video", 800, 2000, {88, 910, 623, 180}},                    // the largest
  };
  for (const Case& c : cases) {
    for (OsdFormat format : kAllFormats) {
      SCOPED_TRACE(testing::Message() << FormatName(format) << " \"" << c.text << "\" on " << c.frameWidth << "x"
                                      << c.frameHeight);
      TestFrame frame(format, c.frameWidth, c.frameHeight);
      Draw(frame, c.text);
      const Box& b = c.box;
      uint32_t inked = 0;
      uint32_t wrongPixels = 0;
      for (uint32_t y = 0; y < frame.height(); ++y) {
        for (uint32_t x = 0; x < frame.width(); ++x) {
          const bool inside = x >= b.left && x < b.left + b.width && y >= b.top && y < b.top + b.height;
          // Tests both directions at once: the box must be painted completely, its black
          // background included, and nothing outside may be touched.
          if (frame.Written(x, y) != inside) ++wrongPixels;
          if (inside && frame.Level(x, y) > (IsRgb(format) ? 128 : LumaOfLevel(128))) ++inked;
          // Text is grey, so chroma inside the box must be neutral; outside it still holds the
          // pre-fill and is not looked at.
          if (inside && !IsRgb(format) && frame.Chroma(x, y) != std::make_pair(uint8_t{128}, uint8_t{128}))
            ++wrongPixels;
        }
      }
      EXPECT_EQ(wrongPixels, 0u);
      // Box geometry alone would pass with an empty black box, so at least a twentieth must be
      // brighter than mid-grey, for example more than 2490 pixels of a 415x120 box.
      EXPECT_GT(inked, b.width * b.height / 20) << "the box holds too little text";
      EXPECT_TRUE(frame.GuardIntact());
    }
  }
}

// At 52 lines the text is as tall as a glyph cell and 44 / 52 of it wide, so every sample falls on a cell pixel.
TEST(OsdText, AtCellHeightEveryPixelIsTheGlyphCoverage) {
  const UCHAR* cell = osd::OsdGlyphs + ('W' - osd::kOsdFirstCharacter) * osd::kOsdCellBytes;
  for (bool inverted : {false, true}) {
    for (OsdFormat format : kAllFormats) {
      SCOPED_TRACE(testing::Message() << FormatName(format) << (inverted ? " inverted" : ""));
      // 468 lines divided by 9 give the 52-line text height that matches the cell, so no scaling
      // blurs the comparison.
      TestFrame frame(format, 640, 468);
      Draw(frame, "W", inverted);
      const uint32_t left = (640 - 39) / 2;  // 'W' advances 39 units
      const uint32_t top = (468 - 52) / 2;
      uint32_t mismatches = 0;
      for (uint32_t r = 0; r < osd::kOsdCellRows; ++r) {
        // Only the 39 columns of the advance are drawn, while table rows are kOsdCellColumns
        // apart.
        for (uint32_t k = 0; k < 39; ++k) {
          const uint8_t coverage = cell[r * osd::kOsdCellColumns + k];
          // Inverting swaps text and background: uncovered pixels become 255 and fully covered
          // ones 0.
          const uint8_t level = inverted ? 255 - coverage : coverage;
          if (frame.Level(left + k, top + r) != (IsRgb(format) ? level : LumaOfLevel(level))) ++mismatches;
        }
      }
      EXPECT_EQ(mismatches, 0u);
      // The pixels just left and right of the box keep their pre-fill, which pins the drawn width
      // to the advance.
      EXPECT_FALSE(frame.Written(left - 1, top));
      EXPECT_FALSE(frame.Written(left + 39, top));
    }
  }
}

TEST(OsdText, EveryFormatDrawsTheSamePicture) {
  // The reference is top-down, so the bottom-up RGB frames also prove that the row order does not
  // flip the picture.
  TestFrame reference(OsdFormat::Rgb32, 640, 360, true);
  Draw(reference, "HDCP Protection");
  for (OsdFormat format : kAllFormats) {
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(testing::Message() << FormatName(format) << (topDown ? " top-down" : ""));
      TestFrame frame(format, 640, 360, topDown);
      Draw(frame, "HDCP Protection");
      uint32_t mismatches = 0;
      for (uint32_t y = 0; y < 360; ++y) {
        for (uint32_t x = 0; x < 640; ++x) {
          // Outside the reference box there is no level to compare, only pre-fill, so the other
          // frame just has to be unwritten there as well.
          if (!reference.Written(x, y)) {
            mismatches += frame.Written(x, y) ? 1 : 0;
            continue;
          }
          const uint8_t level = reference.Level(x, y);
          mismatches += frame.Level(x, y) != (IsRgb(format) ? level : LumaOfLevel(level)) ? 1 : 0;
          if (IsRgb(format)) {
            const uint8_t* p = frame.PixelBytes(x, y);
            mismatches += p[1] != level || p[2] != level ? 1 : 0;
            // Pre-fill puts 4 in this byte, and text drawing writes only B, G and R.
            if (format == OsdFormat::Rgb32) mismatches += p[3] != 4 ? 1 : 0;  // the fourth byte is left alone
          }
        }
      }
      EXPECT_EQ(mismatches, 0u);
    }
  }
}

TEST(OsdText, BytesOutsideThePrintableRangeShowAsQuestionMarks) {
  TestFrame odd(OsdFormat::Yuy2, 320, 240);
  // Covers a control code, a byte with the high bit set and 0x7F; each must take the place of
  // exactly one '?', or the centred text would shift and the frames would differ.
  Draw(odd, "\x01N\xFF\x7F" "o");
  TestFrame plain(OsdFormat::Yuy2, 320, 240);
  Draw(plain, "?N??o");
  EXPECT_EQ(odd.Snapshot(), plain.Snapshot());
}

TEST(OsdText, TextIsCutAt255Characters) {
  TestFrame longest(OsdFormat::Rgb24, 1920, 1080);
  // 255 letters of 13 units make 3315 units, which at 120 lines would be 7650 pixels, so the text
  // has to shrink to fit. The frames match only if the cut also applies to the measured length, as
  // 400 letters would make 5200 units and lead to another size.
  Draw(longest, std::string(255, 'i').c_str());
  TestFrame longer(OsdFormat::Rgb24, 1920, 1080);
  Draw(longer, std::string(400, 'i').c_str());
  EXPECT_EQ(longest.Snapshot(), longer.Snapshot());
}

TEST(OsdText, DrawsNothingOnFramesItCannotDrawSafely) {
  struct Case {
    const char* name;
    OsdFormat canvasFormat;
    uint32_t canvasWidth, canvasHeight;
    OsdFormat format;        // what the call says
    int32_t widthChange;     // added to the canvas's width in the call
    int32_t heightChange;
    bool otherBuffer;
    const char* text;
    bool noCanvas;
  };
  // The call's size, format and buffer must agree with the canvas. RGB32 on a 64x48 YUY2 canvas
  // would address 12288 bytes in a frame of 6144, for example. Size changes of 2 keep the
  // dimensions even, so the mismatch is the only objection.
  const Case cases[] = {
      {"no canvas", OsdFormat::Rgb32, 64, 48, OsdFormat::Rgb32, 0, 0, false, "A", true},
      {"no text", OsdFormat::Rgb32, 64, 48, OsdFormat::Rgb32, 0, 0, false, nullptr, false},
      {"empty text", OsdFormat::Rgb32, 64, 48, OsdFormat::Rgb32, 0, 0, false, "", false},
      {"zero width", OsdFormat::Rgb32, 64, 48, OsdFormat::Rgb32, -64, 0, false, "A", false},
      {"zero height", OsdFormat::Rgb32, 64, 48, OsdFormat::Rgb32, 0, -48, false, "A", false},
      {"unknown format", OsdFormat::Rgb32, 64, 48, static_cast<OsdFormat>(4), 0, 0, false, "A", false},
      {"odd YUY2 width", OsdFormat::Yuy2, 63, 48, OsdFormat::Yuy2, 0, 0, false, "A", false},
      {"odd NV12 width", OsdFormat::Nv12, 63, 48, OsdFormat::Nv12, 0, 0, false, "A", false},
      {"odd NV12 height", OsdFormat::Nv12, 64, 47, OsdFormat::Nv12, 0, 0, false, "A", false},
      {"wider than the canvas", OsdFormat::Rgb32, 64, 48, OsdFormat::Rgb32, 2, 0, false, "A", false},
      {"taller than the canvas", OsdFormat::Rgb24, 64, 48, OsdFormat::Rgb24, 0, 2, false, "A", false},
      {"another buffer", OsdFormat::Rgb32, 64, 48, OsdFormat::Rgb32, 0, 0, true, "A", false},
      {"RGB24 on an RGB32 canvas", OsdFormat::Rgb32, 64, 48, OsdFormat::Rgb24, 0, 0, false, "A", false},
      {"RGB32 on a YUY2 canvas", OsdFormat::Yuy2, 64, 48, OsdFormat::Rgb32, 0, 0, false, "A", false},
      {"YUY2 on an NV12 canvas", OsdFormat::Nv12, 64, 48, OsdFormat::Yuy2, 0, 0, false, "A", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Creating the canvas is expected to succeed even for the odd YUV sizes; it is the drawing
    // calls that must turn them down.
    TestFrame frame(c.canvasFormat, c.canvasWidth, c.canvasHeight);
    TestFrame other(c.canvasFormat, c.canvasWidth, c.canvasHeight);
    // One snapshot serves both frames, since they have the same format and size and therefore the
    // same pre-fill.
    const std::vector<uint8_t> before = frame.Snapshot();
    const ULONG width = static_cast<ULONG>(static_cast<int32_t>(c.canvasWidth) + c.widthChange);
    const ULONG height = static_cast<ULONG>(static_cast<int32_t>(c.canvasHeight) + c.heightChange);
    osd::DrawOsdText(c.noCanvas ? nullptr : frame.canvas(), c.otherBuffer ? other.data() : frame.data(), width,
                     height, c.format, c.text, false);
    // With a null or empty text the frame is valid, and a single pixel would rightly be drawn, so
    // those two cases skip this call.
    if (c.text != nullptr && c.text[0] != 0)  // the frame itself is at fault: a single pixel is refused too
      osd::PutOsdGrayPixel(c.noCanvas ? nullptr : frame.canvas(), c.otherBuffer ? other.data() : frame.data(), width,
                           height, c.format, 0, 0, 200);
    EXPECT_EQ(frame.Snapshot(), before);
    EXPECT_EQ(other.Snapshot(), before);
    EXPECT_TRUE(frame.GuardIntact());
  }
}

TEST(OsdText, GreyPixelOfEachFormat) {
  for (OsdFormat format : kAllFormats) {
    SCOPED_TRACE(FormatName(format));
    TestFrame frame(format, 8, 4);
    const std::vector<uint8_t> before = frame.Snapshot();
    osd::PutOsdGrayPixel(frame.canvas(), frame.data(), 8, 4, format, 3, 0, 200);
    osd::PutOsdGrayPixel(frame.canvas(), frame.data(), 8, 4, format, 8, 0, 200);  // outside: nothing
    osd::PutOsdGrayPixel(frame.canvas(), frame.data(), 8, 4, format, 0, 4, 200);
    const uint8_t* p = frame.PixelBytes(3, 0);
    // RGB32 adds its fourth-byte check and then falls through to the checks it shares with RGB24.
    switch (format) {
      case OsdFormat::Rgb32:
        EXPECT_EQ(p[3], 4);  // the fourth byte stays
        [[fallthrough]];
      case OsdFormat::Rgb24:
        EXPECT_EQ(p[0], 200);
        EXPECT_EQ(p[1], 200);
        EXPECT_EQ(p[2], 200);
        EXPECT_EQ(frame.data() + 3 * 8 * (format == OsdFormat::Rgb32 ? 4 : 3), frame.PixelBytes(0, 0))
            << "line 0 is the buffer's last row";
        break;
      case OsdFormat::Yuy2:
        EXPECT_EQ(frame.data()[4], 5);    // pixel 2's luma
        EXPECT_EQ(frame.data()[5], 128);  // U of the pair
        EXPECT_EQ(frame.data()[6], 188);  // (200 x 219 + 127) / 255 + 16
        EXPECT_EQ(frame.data()[7], 128);  // V of the pair
        break;
      case OsdFormat::Nv12:
        EXPECT_EQ(frame.data()[3], 188);
        // Chroma starts after 8 x 4 = 32 luma bytes, and pixel 3 shares the pair at offset 2 with
        // pixel 2.
        EXPECT_EQ(frame.data()[32 + 2], 128);
        EXPECT_EQ(frame.data()[32 + 3], 128);
        break;
    }
    uint32_t changed = 0;
    const std::vector<uint8_t> after = frame.Snapshot();
    for (size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i] ? 1 : 0;
    // The exact count also shows that the two out-of-range calls left the picture alone and that
    // pixel 2 kept its own luma although its chroma changed.
    EXPECT_EQ(changed, 3u);  // B, G, R; or the luma and both chroma bytes of its pair
  }
}

}  // namespace
