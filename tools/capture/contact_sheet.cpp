// Thumbnails of captured frames and the contact sheet that lays them out with captions.
#include "tools/capture/contact_sheet.h"

#include <algorithm>
#include <cstring>

#include "driver/lib/imaging/colour_convert.h"
#include "tools/capture/glyph_font.h"

namespace capture_tool {
namespace {

constexpr uint32_t kMargin = 8;
constexpr uint32_t kTitleScale = 2;  // titles are drawn at twice the font's size
// The title is drawn at the top of this band, so the extra 6 pixels are the gap between it and the
// pictures below.
constexpr uint32_t kTitleHeight = kGlyphSize * kTitleScale + 6;
// The 6 spare pixels are split by the caption's offset of 3: three above the text and three below.
constexpr uint32_t kCaptionHeight = kGlyphSize + 6;
constexpr uint8_t kBackground[3] = {40, 40, 40};
constexpr uint8_t kEmptyCell[3] = {64, 64, 64};
constexpr uint8_t kText[3] = {230, 230, 230};

// The frame as tight YUY2 rows: YUY2 as it is, NV12 with each chroma pair serving the two rows it covers.
std::vector<uint8_t> AsYuy2(const FrameLayout& layout, const uint8_t* frame) {
  const size_t rowBytes = size_t{layout.width} * 2;
  std::vector<uint8_t> yuy2(rowBytes * layout.height);
  for (uint32_t y = 0; y < layout.height; ++y) {
    uint8_t* out = yuy2.data() + rowBytes * y;
    if (layout.format == PixelFormat::kYuy2) {
      std::memcpy(out, frame + layout.RowOffset(y), rowBytes);
      continue;
    }
    const uint8_t* luma = frame + layout.RowOffset(y);
    // The interleaved chroma plane starts right after width x height luma bytes, and y / 2 gives
    // each pair of rows the same chroma row. At 1920x1080 it starts at byte 2073600, and rows 2
    // and 3 both read from byte 2075520.
    const uint8_t* chroma = frame + size_t{layout.width} * layout.height + size_t{layout.width} * (y / 2);
    // Each pass writes two pixels as Y, U, Y, V. With an odd width the last pixel has no partner,
    // so its bytes stay zero.
    for (uint32_t x = 0; x + 1 < layout.width; x += 2) {
      out[2 * x] = luma[x];
      out[2 * x + 1] = chroma[x];
      out[2 * x + 2] = luma[x + 1];
      out[2 * x + 3] = chroma[x + 1];
    }
  }
  return yuy2;
}

// The frame as B, G, R, X pixels, rows top first.
std::vector<uint8_t> AsBgrx(const FrameLayout& layout, const uint8_t* frame) {
  const size_t pixels = size_t{layout.width} * layout.height;
  std::vector<uint8_t> bgrx(pixels * 4);
  // NV12 goes through YUY2 first so that one converter serves both YUV formats.
  if (layout.format == PixelFormat::kYuy2 || layout.format == PixelFormat::kNv12) {
    const std::vector<uint8_t> yuy2 = AsYuy2(layout, frame);
    imaging::VideoConvertYUY2ToRGB(32, false, yuy2.data(), bgrx.data(), static_cast<int32_t>(layout.width),
                                   static_cast<int32_t>(layout.height), static_cast<int32_t>(layout.width * 4));
    return bgrx;
  }
  // What remains is RGB at 4 or 3 bytes a pixel. Only the three colour bytes are copied, so X
  // stays zero; RowOffset finds each row, which lets the output be top first and tightly packed.
  const size_t pixelBytes = layout.format == PixelFormat::kRgb32 ? 4 : 3;
  for (uint32_t y = 0; y < layout.height; ++y) {
    const uint8_t* in = frame + layout.RowOffset(y);
    uint8_t* out = bgrx.data() + size_t{layout.width} * 4 * y;
    for (uint32_t x = 0; x < layout.width; ++x, in += pixelBytes, out += 4) std::memcpy(out, in, 3);
  }
  return bgrx;
}

// Paints a rectangle, clipped at the image's right and bottom edges, so callers may pass one that
// overhangs them.
void Fill(RgbImage& image, uint32_t x0, uint32_t y0, uint32_t width, uint32_t height, const uint8_t (&colour)[3]) {
  for (uint32_t y = y0; y < y0 + height && y < image.height; ++y)
    for (uint32_t x = x0; x < x0 + width && x < image.width; ++x)
      std::memcpy(&image.rgb[(size_t{y} * image.width + x) * 3], colour, 3);
}

void Blit(RgbImage& image, uint32_t x0, uint32_t y0, const RgbImage& picture) {
  for (uint32_t y = 0; y < picture.height && y0 + y < image.height; ++y) {
    // The inner min keeps the unsigned subtraction from wrapping when x0 lies beyond the right
    // edge.
    const uint32_t width = std::min(picture.width, image.width - std::min(image.width, x0));
    std::memcpy(&image.rgb[(size_t{y0 + y} * image.width + x0) * 3], &picture.rgb[size_t{y} * picture.width * 3],
                size_t{width} * 3);
  }
}

// Draws `text` from (x0, y0), each glyph pixel as a scale x scale square; cut at `maxWidth`.
void DrawText(RgbImage& image, uint32_t x0, uint32_t y0, const std::string& text, uint32_t scale, uint32_t maxWidth) {
  const uint32_t advance = kGlyphSize * scale;
  // Only whole glyphs are drawn: the first one that would cross maxWidth ends the text.
  for (size_t i = 0; i < text.size() && (i + 1) * advance <= maxWidth; ++i) {
    const uint8_t* rows = GlyphRows(static_cast<unsigned char>(text[i]));
    // Each glyph row is one byte whose highest bit is the leftmost pixel.
    for (uint32_t gy = 0; gy < kGlyphSize; ++gy)
      for (uint32_t gx = 0; gx < kGlyphSize; ++gx)
        if ((rows[gy] >> (7 - gx)) & 1)
          Fill(image, x0 + static_cast<uint32_t>(i) * advance + gx * scale, y0 + gy * scale, scale, scale, kText);
  }
}

}  // namespace

// Shrinks by averaging: each thumbnail pixel is the mean of the block of source pixels it covers,
// computed in RGB after the whole frame is converted. A frame with a zero side gives an empty
// image.
RgbImage MakeThumbnail(const FrameLayout& layout, const uint8_t* frame, uint32_t boxWidth, uint32_t boxHeight) {
  RgbImage thumb;
  if (layout.width == 0 || layout.height == 0) return thumb;
  // Fit the box: the side that fills it first decides the scale.
  if (uint64_t{layout.width} * boxHeight >= uint64_t{layout.height} * boxWidth) {
    // The min means a small frame is never enlarged, and the max keeps a very flat one at least a
    // pixel high. A 1920x1080 frame in a 320x240 box takes this branch (460800 >= 345600) and
    // becomes 320x180.
    thumb.width = std::min(boxWidth, layout.width);
    thumb.height = std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{layout.height} * thumb.width / layout.width));
  } else {
    thumb.height = std::min(boxHeight, layout.height);
    thumb.width = std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{layout.width} * thumb.height / layout.height));
  }
  const std::vector<uint8_t> bgrx = AsBgrx(layout, frame);
  thumb.rgb.resize(size_t{thumb.width} * thumb.height * 3);
  for (uint32_t ty = 0; ty < thumb.height; ++ty) {
    // Neighbouring blocks share their boundary, so no source row is skipped or counted twice:
    // going from 1080 rows to 180, row 1 averages source rows 6 to 11. The 64-bit product avoids
    // overflow.
    const uint32_t y0 = static_cast<uint32_t>(uint64_t{ty} * layout.height / thumb.height);
    // At least one source row is taken, which keeps the divisor below from being zero.
    const uint32_t y1 = std::max(y0 + 1, static_cast<uint32_t>(uint64_t{ty + 1} * layout.height / thumb.height));
    for (uint32_t tx = 0; tx < thumb.width; ++tx) {
      const uint32_t x0 = static_cast<uint32_t>(uint64_t{tx} * layout.width / thumb.width);
      const uint32_t x1 = std::max(x0 + 1, static_cast<uint32_t>(uint64_t{tx + 1} * layout.width / thumb.width));
      uint64_t sum[3] = {0, 0, 0};
      for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
          const uint8_t* p = &bgrx[(size_t{y} * layout.width + x) * 4];
          // Source pixels are B, G, R, while the thumbnail stores R, G, B, so the order is swapped
          // here.
          sum[0] += p[2];
          sum[1] += p[1];
          sum[2] += p[0];
        }
      const uint64_t count = uint64_t{y1 - y0} * (x1 - x0);
      uint8_t* out = &thumb.rgb[(size_t{ty} * thumb.width + tx) * 3];
      // Adding half the count rounds to the nearest value: a sum of 11 over 4 pixels gives 3, not
      // 2.
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
    }
  }
  return thumb;
}

// Each row is a band of title, pictures and captions. The width follows from `columns` alone, so
// rows with fewer cells still line up, and with no rows the sheet is just a margin high.
RgbImage ComposeContactSheet(const std::vector<SheetRow>& rows, uint32_t columns) {
  const uint32_t cellPitch = kThumbnailWidth + kMargin;
  const uint32_t rowPitch = kTitleHeight + kThumbnailHeight + kCaptionHeight + kMargin;
  RgbImage sheet;
  sheet.width = kMargin + columns * cellPitch;
  sheet.height = kMargin + static_cast<uint32_t>(rows.size()) * rowPitch;
  sheet.rgb.resize(size_t{sheet.width} * sheet.height * 3);
  Fill(sheet, 0, 0, sheet.width, sheet.height, kBackground);
  for (size_t r = 0; r < rows.size(); ++r) {
    const uint32_t top = kMargin + static_cast<uint32_t>(r) * rowPitch;
    DrawText(sheet, kMargin, top, rows[r].title, kTitleScale, sheet.width - 2 * kMargin);
    // Cells beyond `columns` are left out; missing ones show plain background.
    for (uint32_t c = 0; c < columns && c < rows[r].cells.size(); ++c) {
      const SheetCell& cell = rows[r].cells[c];
      const uint32_t left = kMargin + c * cellPitch;
      const uint32_t pictureTop = top + kTitleHeight;
      if (cell.picture) {
        // Centred in its cell.
        Blit(sheet, left + (kThumbnailWidth - std::min(kThumbnailWidth, cell.picture->width)) / 2,
             pictureTop + (kThumbnailHeight - std::min(kThumbnailHeight, cell.picture->height)) / 2, *cell.picture);
      } else {
        // A cell without a picture gets a full-size box in a lighter grey, so it stands out from a
        // place with no cell, and its caption is still drawn.
        Fill(sheet, left, pictureTop, kThumbnailWidth, kThumbnailHeight, kEmptyCell);
      }
      DrawText(sheet, left, pictureTop + kThumbnailHeight + 3, cell.caption, 1, kThumbnailWidth);
    }
  }
  return sheet;
}

}  // namespace capture_tool
