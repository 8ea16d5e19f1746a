// The frame canvases: creation per format, the pixel writers, Clear, FillRect, 8x8 text boxes, and drawing that
// stays inside the canvas.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/common/ks_guids.h"
#include "driver/lib/osd/canvas_palette.h"
#include "driver/lib/osd/font8x8.h"
#include "driver/lib/osd/frame_canvas.h"
#include "platform/kernel/pool.h"
#include "tests/osd/osd_test_frame.h"

namespace {

using osd::OsdFormat;
using osd_test::CanvasPtr;
using osd_test::FormatName;
using osd_test::kAllFormats;
using osd_test::TestFrame;

// Exercises the frame canvases by drawing into a TestFrame and reading the raw frame bytes back.
// Many tests take a Snapshot first, then use Changed and ChangedArea to learn which pixels the
// drawing touched, while GuardIntact tells whether it wrote outside the frame. Bytes that were not
// drawn keep the frame's initial fill, seen here as 1, 2, 3, 4 in an RGB32 pixel and 5 in the YUV
// formats. The creation tests instead look the canvas up in the list of outstanding pool blocks;
// FindBlock returns a pointer into the list it is given, so that list must outlive the pointer.
const platform::PoolBlock* FindBlock(const std::vector<platform::PoolBlock>& blocks, const void* address) {
  for (const platform::PoolBlock& block : blocks)
    if (block.address == address) return &block;
  return nullptr;
}

// Whether pixel (x, y) differs from the snapshot taken before drawing (YUY2: its luma or its own chroma byte;
// NV12: its luma).
bool Changed(const TestFrame& frame, const std::vector<uint8_t>& before, uint32_t x, uint32_t y) {
  const uint8_t* now = frame.PixelBytes(x, y);
  // The pixel's offset in the frame is also its offset in the snapshot, whichever way the rows are
  // ordered, because PixelBytes has already dealt with that.
  const uint8_t* then = before.data() + (now - frame.data());
  const size_t bytes = frame.format() == OsdFormat::Rgb32 ? 4 : frame.format() == OsdFormat::Rgb24 ? 3
                       : frame.format() == OsdFormat::Yuy2 ? 2 : 1;
  return std::memcmp(now, then, bytes) != 0;
}

struct Rect {
  uint32_t left, top, right, bottom;  // right and bottom exclusive
  bool operator==(const Rect&) const = default;
};

// Lets a failed EXPECT_EQ print the two rectangles as coordinates.
std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

// The smallest rectangle holding every changed pixel, and whether every pixel inside it changed.
Rect ChangedArea(const TestFrame& frame, const std::vector<uint8_t>& before, bool* solid) {
  // The area starts inside out, so the first changed pixel sets all four sides. When nothing
  // changed it stays (width, height, 0, 0), which is the value the clipping test expects for text
  // that falls outside the canvas.
  Rect area{frame.width(), frame.height(), 0, 0};
  for (uint32_t y = 0; y < frame.height(); ++y)
    for (uint32_t x = 0; x < frame.width(); ++x)
      if (Changed(frame, before, x, y)) {
        // The right and bottom sides are exclusive, hence the + 1: a single changed pixel at (3,
        // 2) gives (3, 2)-(4, 3).
        area = {std::min(area.left, x), std::min(area.top, y), std::max(area.right, x + 1), std::max(area.bottom, y + 1)};
      }
  *solid = true;
  // This needs the final area, so it takes a second pass. For an empty area the loops do not run
  // and `solid` stays true.
  for (uint32_t y = area.top; y < area.bottom; ++y)
    for (uint32_t x = area.left; x < area.right; ++x) *solid = *solid && Changed(frame, before, x, y);
  return area;
}

TEST(FrameCanvas, CreatesTheCanvasOfEachFormatFromTaggedPool) {
  struct Case {
    ULONG bitCount;
    ULONG compression;
    OsdFormat format;
    ULONG tag;
  };
  const Case cases[] = {
      {32, 0, OsdFormat::Rgb32, osd::kRgbCanvasTag},
      {24, 0, OsdFormat::Rgb24, osd::kRgbCanvasTag},
      {16, ks_guids::kFourccYuy2, OsdFormat::Yuy2, osd::kYuvCanvasTag},
      {12, ks_guids::kFourccNv12, OsdFormat::Nv12, osd::kYuvCanvasTag},
  };
  uint8_t buffer[8 * 4 * 4] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatName(c.format));
    CFrameCanvas* canvas = nullptr;
    OsdFormat format;
    // The height is passed as -4, yet Height() must report 4: the sign gives only the row order,
    // as in a bitmap header.
    ASSERT_EQ(osd::CreateFrameCanvas(c.bitCount, c.compression, 8, -4, buffer, &canvas, &format), STATUS_SUCCESS);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(canvas->Width(), 8u);
    EXPECT_EQ(canvas->Height(), 4u);
    EXPECT_EQ(canvas->Buffer(), buffer);
    // Kept in a named variable because `block` points into it. The lookup after the delete
    // compares only with nullptr, so a temporary list is enough there.
    const std::vector<platform::PoolBlock> outstanding = platform::OutstandingPool();
    const platform::PoolBlock* block = FindBlock(outstanding, canvas);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->tag, c.tag);
    EXPECT_EQ(block->poolType, NonPagedPoolNx);
    delete canvas;  // the deleting destructor gives the object back to pool
    EXPECT_EQ(FindBlock(platform::OutstandingPool(), canvas), nullptr);
  }
}

TEST(FrameCanvas, RefusesFormatsWithoutACanvas) {
  struct Case {
    ULONG bitCount;
    ULONG compression;
    LONG width;
  };
  // In turn: 16 and 8 bits without compression, YUY2 with a bit count other than 16, and a
  // negative width, which unlike a negative height has no meaning.
  const Case cases[] = {
      {16, 0, 8}, {8, 0, 8}, {32, ks_guids::kFourccYuy2, 8}, {24, ks_guids::kFourccYuy2, 8}, {32, 0, -8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bitCount << " bits, compression " << c.compression << ", width " << c.width);
    // The pointer starts out non-null, so the later check shows that the failing call itself sets
    // it to nullptr. The value is never dereferenced.
    CFrameCanvas* canvas = reinterpret_cast<CFrameCanvas*>(1);
    OsdFormat format;
    EXPECT_EQ(osd::CreateFrameCanvas(c.bitCount, c.compression, c.width, 4, nullptr, &canvas, &format),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(canvas, nullptr);
  }
}

TEST(FrameCanvas, ReportsPoolExhaustion) {
  // The fault is tied to a pool tag, so the tag must be the one that a YUY2 canvas is allocated
  // with.
  platform::FailNextPoolAllocations(osd::kYuvCanvasTag, 1);
  CFrameCanvas* canvas = reinterpret_cast<CFrameCanvas*>(1);
  OsdFormat format;
  EXPECT_EQ(osd::CreateFrameCanvas(16, ks_guids::kFourccYuy2, 8, 4, nullptr, &canvas, &format),
            STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(canvas, nullptr);
  // Removes a fault that was not used up, so that it cannot fail an allocation in a later test.
  platform::ClearPoolFaults();
}

TEST(FrameCanvas, BottomUpRgbAddressesLineZeroLast) {
  TestFrame bottomUp(OsdFormat::Rgb32, 8, 4);
  EXPECT_EQ(bottomUp.canvas()->MoveTo(0, 0), bottomUp.data() + 3 * 8 * 4);
  EXPECT_EQ(bottomUp.canvas()->MoveTo(2, 3), bottomUp.data() + 2 * 4);
  TestFrame topDown(OsdFormat::Rgb24, 8, 4, true);
  EXPECT_EQ(topDown.canvas()->MoveTo(2, 3), topDown.data() + (3 * 8 + 2) * 3);
}

TEST(FrameCanvas, RgbPixelsAreBgrAndTransparentOnesOnlyAdvance) {
  TestFrame frame(OsdFormat::Rgb32, 8, 2, true);
  CFrameCanvas* canvas = frame.canvas();
  // One MoveTo serves three pixels, since each PutPixel steps one to the right: yellow lands on x
  // = 1, the transparent pixel passes over 2, and red lands on 3. If a transparent pixel did not
  // advance, red would land on 2.
  canvas->MoveTo(1, 1);
  canvas->PutPixel(osd::kYellow);
  canvas->PutPixel(osd::kTransparent);
  canvas->PutPixel(osd::kRed);
  const uint8_t yellow[] = {0, 255, 255, 0};
  const uint8_t untouched[] = {1, 2, 3, 4};
  const uint8_t red[] = {0, 0, 255, 0};
  EXPECT_EQ(std::memcmp(frame.PixelBytes(1, 1), yellow, 4), 0);
  EXPECT_EQ(std::memcmp(frame.PixelBytes(2, 1), untouched, 4), 0);
  EXPECT_EQ(std::memcmp(frame.PixelBytes(3, 1), red, 4), 0);
}

TEST(FrameCanvas, Yuy2PixelsCarryTheChromaOfTheirOwnParity) {
  TestFrame frame(OsdFormat::Yuy2, 8, 2);
  CFrameCanvas* canvas = frame.canvas();
  // YUY2 stores two pixels as Y, U, Y, V, so pixel 3 owns bytes 6 and 7. Being odd it carries V,
  // and its neighbour's Y and U must stay as they were.
  canvas->MoveTo(3, 0);
  canvas->PutPixel(osd::kWhite);
  EXPECT_EQ(frame.data()[6], 235);  // Y of pixel 3
  EXPECT_EQ(frame.data()[7], 128);  // its V
  EXPECT_EQ(frame.data()[4], 5);    // pixel 2 untouched
  EXPECT_EQ(frame.data()[5], 5);

  // The second row starts at byte 8 x 2 = 16. The transparent pixel must leave both bytes of pixel
  // 0 alone and still advance, so yellow lands on pixel 1.
  canvas->MoveTo(0, 1);
  canvas->PutPixel(osd::kTransparent);
  canvas->PutPixel(osd::kYellow);
  const uint8_t* row = frame.data() + 16;
  EXPECT_EQ(row[0], 5);
  EXPECT_EQ(row[1], 5);
  EXPECT_EQ(row[2], 211);  // Y of yellow
  EXPECT_EQ(row[3], 146);  // pixel 1 is odd: V of yellow
}

TEST(FrameCanvas, Nv12PixelRecoloursTheChromaOfItsBlock) {
  TestFrame frame(OsdFormat::Nv12, 8, 6);
  frame.canvas()->MoveTo(5, 3);
  frame.canvas()->PutPixel(osd::kGreen);
  EXPECT_EQ(frame.data()[5 + 3 * 8], 145);
  EXPECT_EQ(frame.data()[8 * 6 + 8 * 1 + 4], 54);  // U
  EXPECT_EQ(frame.data()[8 * 6 + 8 * 1 + 5], 34);  // V
}

TEST(FrameCanvas, ClearPaintsEveryPixelBlack) {
  for (OsdFormat format : kAllFormats) {
    SCOPED_TRACE(FormatName(format));
    // The YUV formats get an even width so that every pixel has a chroma pair to check; with an
    // odd width the last NV12 column would have none.
    const uint32_t width = format == OsdFormat::Nv12 || format == OsdFormat::Yuy2 ? 10 : 7;
    TestFrame frame(format, width, 6);
    frame.canvas()->Clear();
    for (uint32_t y = 0; y < frame.height(); ++y) {
      for (uint32_t x = 0; x < frame.width(); ++x) {
        const uint8_t* p = frame.PixelBytes(x, y);
        if (format == OsdFormat::Rgb32 || format == OsdFormat::Rgb24) {
          EXPECT_EQ(p[0] | p[1] | p[2], 0);
          if (format == OsdFormat::Rgb32) {
            EXPECT_EQ(p[3], 0);
          }
        } else {
          // Black in YUV is luma 16 with neutral chroma of 128, not zero bytes.
          EXPECT_EQ(p[0], 16);
          EXPECT_EQ(frame.Chroma(x, y), std::make_pair(uint8_t{128}, uint8_t{128}));
        }
      }
    }
    EXPECT_TRUE(frame.GuardIntact());
  }
}

TEST(FrameCanvas, FillRectIsClippedToTheCanvas) {
  for (OsdFormat format : kAllFormats) {
    SCOPED_TRACE(FormatName(format));
    TestFrame frame(format, 10, 6);
    const std::vector<uint8_t> before = frame.Snapshot();
    frame.canvas()->FillRect(3, 2, 1000, 1000, osd::kBlue);
    // Column 10 is the first one outside. Without clipping, a write there would land in the
    // neighbouring row in memory, inside the frame, where the guard bytes would not notice it; the
    // changed area below would.
    frame.canvas()->FillRect(10, 0, 12, 3, osd::kRed);  // wholly right of the canvas
    frame.canvas()->FillRect(0, 6, 3, 9, osd::kRed);    // wholly below it
    bool solid = false;
    EXPECT_EQ(ChangedArea(frame, before, &solid), (Rect{3, 2, 10, 6}));
    EXPECT_TRUE(solid);
    // The far corner must hold the blue of the first fill, whose luma is 41, and not the red of
    // the two fills outside the canvas.
    EXPECT_EQ(frame.Level(9, 5), format == OsdFormat::Rgb32 || format == OsdFormat::Rgb24 ? 255 : 41);
    EXPECT_TRUE(frame.GuardIntact());
  }
}

TEST(FrameCanvas, TransparentColourLeavesEveryPixelAlone) {
  for (OsdFormat format : kAllFormats) {
    SCOPED_TRACE(FormatName(format));
    TestFrame frame(format, 40, 30);
    // Rows that differ from each other, so that a copied row would show.
    for (uint32_t y = 0; y < frame.height(); ++y) {
      frame.canvas()->MoveTo(0, y);
      for (uint32_t x = 0; x < frame.width(); ++x) frame.canvas()->PutPixel(y % osd::kPaletteColours);
    }
    // Taken after the rows are painted, so the comparisons below are against the pattern and not
    // against the initial fill.
    const std::vector<uint8_t> before = frame.Snapshot();
    frame.canvas()->FillRect(0, 0, 39, 29, osd::kTransparent);
    frame.canvas()->FillRect(0, 0, 39, 29, 11);  // beyond the palette: as transparent
    frame.canvas()->MoveTo(5, 5);
    frame.canvas()->PutPixel(255);
    EXPECT_EQ(frame.Snapshot(), before);

    // 'A' at three canvas pixels per font pixel on a transparent box: only its glyph pixels turn white.
    frame.canvas()->DrawText(0, 0, 3, "A", osd::kTransparent, osd::kWhite);
    for (uint32_t y = 0; y < frame.height(); ++y) {
      for (uint32_t x = 0; x < frame.width(); ++x) {
        // Works out independently whether a pixel belongs to the glyph. The box has a border of
        // one canvas pixel that is not scaled, so the 24 x 24 glyph covers 1 to 24 both ways.
        // Pixel (4, 1) maps to font column (4 - 1) / 3 = 1 and row 0, which is mask 0x40 in the
        // character's first byte; the leftmost column is the top bit.
        bool ink = false;
        if (x >= 1 && x < 25 && y >= 1 && y < 25)
          ink = (osd::Font8x8['A' * 8 + (y - 1) / 3] & (0x80 >> ((x - 1) / 3))) != 0;
        if (ink)
          EXPECT_EQ(frame.Level(x, y), format == OsdFormat::Rgb32 || format == OsdFormat::Rgb24 ? 255 : 235)
              << x << ", " << y;
        else
          EXPECT_FALSE(Changed(frame, before, x, y)) << x << ", " << y;
      }
    }
  }
}

TEST(FrameCanvas, DrawTextCentresItsBox) {
  for (OsdFormat format : kAllFormats) {
    SCOPED_TRACE(FormatName(format));
    TestFrame frame(format, 640, 480);
    const std::vector<uint8_t> before = frame.Snapshot();
    frame.canvas()->DrawText(-1, -1, 2, "No Video", osd::kBlack, osd::kWhite);
    bool solid = false;
    // 8 x 17 + 1 by 16 + 2 pixels.
    EXPECT_EQ(ChangedArea(frame, before, &solid), (Rect{252, 231, 252 + 137, 231 + 18}));
    EXPECT_TRUE(solid);
    // The frame and the gaps are black; 'N' (0xC6 0xE6 0xF6 ...) starts with two lit font pixels in its first row.
    const uint8_t black = format == OsdFormat::Rgb32 || format == OsdFormat::Rgb24 ? 0 : 16;
    const uint8_t white = black == 0 ? 255 : 235;
    EXPECT_EQ(frame.Level(252, 240), black);
    // The glyph begins one pixel inside the box. The first row of 'N', 0xC6, lights font columns 0
    // and 1, which at scale 2 cover x 253 to 256, so 256 is still white and 257 is already black.
    EXPECT_EQ(frame.Level(253, 232), white);
    EXPECT_EQ(frame.Level(256, 233), white);
    EXPECT_EQ(frame.Level(257, 232), black);
    EXPECT_EQ(frame.Level(252 + 17, 240), black);  // the gap after 'N'
  }
}

TEST(FrameCanvas, DrawTextIsClippedAtTheRightAndBottomEdges) {
  struct Case {
    LONG x, y;
    ULONG scale;
    Rect expected;  // right and bottom exclusive; an empty rectangle when nothing is drawn
  };
  // At scale 2 the box measures 137 x 18, so from (600, 470) it would reach (737, 488) and is cut
  // to (640, 480). At scale 1 it is 8 x 9 + 1 = 73 by 10. A coordinate of -1 asks for centring,
  // giving the top (480 - 10) / 2 = 235, while -20 is just a position left of the edge.
  const Case cases[] = {
      {600, 470, 2, {600, 470, 640, 480}},
      {-20, -1, 1, {0, 235, 73, 245}},        // a start left of the canvas moves to its edge
      {640, 10, 1, {640, 480, 0, 0}},         // wholly right of the canvas
      {10, 480, 1, {640, 480, 0, 0}},         // wholly below it
      {0, 0, 1000, {0, 0, 640, 480}},         // a font pixel bigger than the canvas
  };
  for (OsdFormat format : kAllFormats) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << FormatName(format) << " at " << c.x << ", " << c.y << " scale " << c.scale);
      TestFrame frame(format, 640, 480);
      const std::vector<uint8_t> before = frame.Snapshot();
      frame.canvas()->DrawText(c.x, c.y, c.scale, "No Video", osd::kBlack, osd::kWhite);
      bool solid = false;
      EXPECT_EQ(ChangedArea(frame, before, &solid), c.expected);
      EXPECT_TRUE(frame.GuardIntact());
    }
  }
}

TEST(FrameCanvas, Nv12ChromaStaysInsideAnOddHeightFrame) {
  TestFrame frame(OsdFormat::Nv12, 8, 5);  // a chroma plane of 20 bytes: two whole rows and half a row
  frame.canvas()->Clear();
  frame.canvas()->FillRect(0, 0, 7, 4, osd::kRed);
  frame.canvas()->DrawText(0, 0, 1, "A", osd::kBlue, osd::kWhite);
  EXPECT_TRUE(frame.GuardIntact());
  EXPECT_EQ(frame.data()[frame.frameBytes() - 1], 5);  // the half row belongs to no line
}

TEST(FrameCanvas, DrawsNothingWithoutABuffer) {
  for (OsdFormat format : kAllFormats) {
    SCOPED_TRACE(FormatName(format));
    TestFrame frame(format, 8, 4);
    CFrameCanvas* canvas = frame.canvas();
    // With no buffer there is no address to write to, so each drawing call below must return
    // without touching memory.
    canvas->SetBuffer(nullptr);
    EXPECT_EQ(canvas->MoveTo(0, 0), nullptr);
    canvas->PutPixel(osd::kWhite);
    canvas->Clear();
    canvas->FillRect(0, 0, 7, 3, osd::kWhite);
    canvas->DrawText(-1, -1, 1, "A", osd::kBlack, osd::kWhite);
    canvas->SetBuffer(frame.data());
    EXPECT_EQ(canvas->MoveTo(8, 0), nullptr);
    EXPECT_EQ(canvas->MoveTo(0, 4), nullptr);
  }
}

}  // namespace
