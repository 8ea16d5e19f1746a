// Renders message text: the box, then bilinear samples of each glyph's coverage cell written as grey pixels.
#include "driver/lib/osd/osd_text.h"

#include "driver/lib/osd/canvas_palette.h"
#include "driver/lib/osd/osd_glyphs.h"

namespace osd {
namespace {

constexpr ULONG kMaxCharacters = 255;
constexpr ULONG kMinTextHeight = 16;   // lines
constexpr ULONG kMaxTextHeight = 180;  // lines
constexpr ULONG kMaxCellWidth = kMaxTextHeight * kOsdCellColumns / kOsdCellRows;
constexpr UCHAR kNeutralChroma = 128;
// Sample positions are in 8.8 fixed point across the cell's last column and row.
constexpr ULONG kColumnSpan = (kOsdCellColumns - 1) * 256;
constexpr ULONG kRowSpan = (kOsdCellRows - 1) * 256;

ULONG PixelBytes(OsdFormat format) {
  switch (format) {
    case OsdFormat::Rgb32: return 4;
    case OsdFormat::Rgb24: return 3;
    case OsdFormat::Yuy2: return 2;
    default: return 1;
  }
}

// The canvas really covers this frame: the same buffer and size, and pixels of the format's size (a transparent
// pixel moves a cursor by one pixel without writing).
bool CanvasCoversFrame(CFrameCanvas* canvas, PUCHAR buffer, ULONG width, ULONG height, OsdFormat format) {
  if (canvas == nullptr || buffer == nullptr || width == 0 || height == 0) return false;
  if (static_cast<ULONG>(format) >= kOsdFormatCount) return false;
  if ((format == OsdFormat::Yuy2 || format == OsdFormat::Nv12) && (width & 1) != 0) return false;
  if (format == OsdFormat::Nv12 && (height & 1) != 0) return false;
  if (canvas->Buffer() != buffer || canvas->Width() != width || canvas->Height() != height) return false;
  PUCHAR cursor = buffer;
  canvas->PutPixelAt(cursor, kTransparent);
  return static_cast<ULONG>(cursor - buffer) == PixelBytes(format);
}

UCHAR LimitedLuma(ULONG level) { return static_cast<UCHAR>((level * 219 + 127) / 255 + 16); }

// Grey `level` into pixel x of line y, whose row starts at `row`.
void WriteGray(OsdFormat format, PUCHAR buffer, PUCHAR row, ULONG width, ULONG height, ULONG x, ULONG y,
               UCHAR level) {
  switch (format) {
    case OsdFormat::Rgb32:
    case OsdFormat::Rgb24: {
      PUCHAR pixel = row + static_cast<SIZE_T>(x) * PixelBytes(format);
      pixel[0] = pixel[1] = pixel[2] = level;
      break;
    }
    case OsdFormat::Yuy2: {
      PUCHAR pair = row + 2 * static_cast<SIZE_T>(x & ~1u);
      pair[(x & 1) * 2] = LimitedLuma(level);
      pair[1] = pair[3] = kNeutralChroma;
      break;
    }
    case OsdFormat::Nv12: {
      row[x] = LimitedLuma(level);
      PUCHAR pair = buffer + (static_cast<SIZE_T>(height) + y / 2) * width + (x & ~1u);
      pair[0] = pair[1] = kNeutralChroma;
      break;
    }
  }
}

UCHAR GlyphIndex(char character) {
  const UCHAR c = static_cast<UCHAR>(character);
  return static_cast<UCHAR>((c < kOsdFirstCharacter || c > kOsdLastCharacter ? '?' : c) - kOsdFirstCharacter);
}

}  // namespace

void PutOsdGrayPixel(CFrameCanvas* canvas, PUCHAR buffer, ULONG width, ULONG height, OsdFormat format, ULONG x,
                     ULONG y, UCHAR level) {
  if (!CanvasCoversFrame(canvas, buffer, width, height, format) || x >= width || y >= height) return;
  WriteGray(format, buffer, canvas->MoveTo(0, y), width, height, x, y, level);
}

void DrawOsdText(CFrameCanvas* canvas, PUCHAR buffer, ULONG width, ULONG height, OsdFormat format, const char* text,
                 bool inverted) {
  if (text == nullptr || !CanvasCoversFrame(canvas, buffer, width, height, format)) return;

  UCHAR glyphs[kMaxCharacters];
  ULONG count = 0;
  ULONG advance = 0;  // cell units
  for (; count < kMaxCharacters && text[count] != 0; ++count) {
    glyphs[count] = GlyphIndex(text[count]);
    advance += OsdGlyphAdvance[glyphs[count]];
  }
  if (count == 0) return;

  // The box: a ninth of the frame's height, unless the text would then take more than nine tenths of its width.
  ULONG textHeight = height / 9;
  if (textHeight < kMinTextHeight) textHeight = kMinTextHeight;
  if (textHeight > kMaxTextHeight) textHeight = kMaxTextHeight;
  if (textHeight > height) textHeight = height;
  ULONG textWidth = textHeight * advance / kOsdCellRows;
  ULONGLONG widest = static_cast<ULONGLONG>(width) * 9 / 10;
  if (widest == 0) widest = 1;
  if (textWidth > widest) {
    textHeight = static_cast<ULONG>(widest * kOsdCellRows / advance);
    if (textHeight == 0) textHeight = 1;
    textWidth = textHeight * advance / kOsdCellRows;
  }
  if (textWidth == 0) textWidth = 1;
  if (textWidth > width) textWidth = width;
  const ULONG left = (width - textWidth) / 2;
  const ULONG top = (height - textHeight) / 2;
  const ULONG right = left + textWidth;  // the box clips the cells at this column

  const UCHAR boxLevel = inverted ? 255 : 0;
  for (ULONG y = top; y < top + textHeight; ++y) {
    PUCHAR row = canvas->MoveTo(0, y);
    for (ULONG x = left; x < right; ++x) WriteGray(format, buffer, row, width, height, x, y, boxLevel);
  }

  // Output column k of a cell samples the glyph at k x 43 / (cellWidth - 1), row r at r x 51 / (textHeight - 1).
  ULONG cellWidth = textHeight * kOsdCellColumns / kOsdCellRows;
  if (cellWidth == 0) cellWidth = 1;
  ULONG columnSample[kMaxCellWidth];
  ULONG rowSample[kMaxTextHeight];
  const ULONG columnDivisor = cellWidth > 1 ? cellWidth - 1 : 1;
  const ULONG rowDivisor = textHeight > 1 ? textHeight - 1 : 1;
  for (ULONG k = 0; k < cellWidth; ++k) columnSample[k] = k * kColumnSpan / columnDivisor;
  for (ULONG r = 0; r < textHeight; ++r) rowSample[r] = r * kRowSpan / rowDivisor;

  ULONG pen = 0;  // cell units
  for (ULONG i = 0; i < count; pen += OsdGlyphAdvance[glyphs[i]], ++i) {
    const UCHAR* cell = OsdGlyphs + glyphs[i] * kOsdCellBytes;
    const ULONG cellLeft = left + pen * textHeight / kOsdCellRows;
    if (cellLeft >= right) break;
    const ULONG columns = right - cellLeft < cellWidth ? right - cellLeft : cellWidth;
    for (ULONG r = 0; r < textHeight; ++r) {
      const ULONG iy = rowSample[r] >> 8;
      const ULONG fy = rowSample[r] & 255;
      const ULONG iy1 = iy + 1 < kOsdCellRows ? iy + 1 : iy;
      const UCHAR* upper = cell + iy * kOsdCellColumns;
      const UCHAR* lower = cell + iy1 * kOsdCellColumns;
      const ULONG y = top + r;
      PUCHAR row = canvas->MoveTo(0, y);
      for (ULONG k = 0; k < columns; ++k) {
        const ULONG ix = columnSample[k] >> 8;
        const ULONG fx = columnSample[k] & 255;
        const ULONG ix1 = ix + 1 < kOsdCellColumns ? ix + 1 : ix;
        const ULONG upperMix = upper[ix1] * fx + upper[ix] * (256 - fx);
        const ULONG lowerMix = lower[ix1] * fx + lower[ix] * (256 - fx);
        const ULONG level = (upperMix * (256 - fy) + lowerMix * fy + 32768) >> 16;
        if (level != 0)
          WriteGray(format, buffer, row, width, height, cellLeft + k, y, static_cast<UCHAR>(inverted ? 255 - level : level));
      }
    }
  }
}

}  // namespace osd
