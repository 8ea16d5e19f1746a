// The canvas operations shared by the RGB and YUY2 canvases, written in terms of PutPixel and MoveTo.
#include "driver/lib/osd/frame_canvas.h"

#include "driver/lib/osd/canvas_palette.h"
#include "driver/lib/osd/font8x8.h"

namespace {

constexpr ULONG kFontCellPixels = osd::kFont8x8GlyphBytes;  // a glyph is 8 rows of 8 bits

SIZE_T TextLength(const char* text) {
  SIZE_T length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// Where a box of `size` pixels starts on an axis of `extent` pixels: -1 centres it (at 0 when it does not fit),
// and a start before the canvas is moved to its edge.
ULONG PlaceBox(LONG start, ULONGLONG size, ULONG extent) {
  if (start == -1) return size < extent ? extent / 2 - static_cast<ULONG>(size / 2) : 0;
  return start < 0 ? 0 : static_cast<ULONG>(start);
}

}  // namespace

void CFrameCanvas::PutPixel(ULONG colour) { PutPixelAt(m_pCursor, colour); }

void CFrameCanvas::PutPixelAt(PUCHAR& cursor, ULONG colour) {}

PUCHAR CFrameCanvas::MoveTo(ULONG x, ULONG y) { return nullptr; }

void CFrameCanvas::Clear() {
  PUCHAR first = MoveTo(0, 0);
  if (first == nullptr) return;
  for (ULONG x = 0; x < m_nWidth; ++x) PutPixel(osd::kBlack);
  const SIZE_T rowBytes = static_cast<SIZE_T>(m_pCursor - first);
  for (ULONG row = 1; row < m_nHeight; ++row) RtlCopyMemory(MoveTo(0, row), first, rowBytes);
}

void CFrameCanvas::FillRect(ULONG left, ULONG top, ULONG right, ULONG bottom, ULONG colour) {
  // A transparent fill changes nothing (copying the first row would spread that row's old pixels down).
  if (!osd::IsOpaque(colour) || left >= m_nWidth || top >= m_nHeight) return;
  if (right >= m_nWidth) right = m_nWidth - 1;
  if (bottom >= m_nHeight) bottom = m_nHeight - 1;
  PUCHAR first = MoveTo(left, top);
  if (first == nullptr) return;
  for (ULONG x = left; x <= right; ++x) PutPixel(colour);
  const SIZE_T segmentBytes = static_cast<SIZE_T>(m_pCursor - first);
  for (ULONG row = top + 1; row <= bottom; ++row) RtlCopyMemory(MoveTo(left, row), first, segmentBytes);
}

void CFrameCanvas::DrawText(LONG x, LONG y, ULONG scale, const char* text, ULONG background, ULONG foreground) {
  DrawTextLines(x, y, scale, text, background, foreground, true);
}

void CFrameCanvas::DrawTextLines(LONG x, LONG y, ULONG scale, const char* text, ULONG background, ULONG foreground,
                                 bool copyLines) {
  if (m_pBuffer == nullptr || text == nullptr || scale == 0) return;
  const ULONGLONG characters = TextLength(text);
  const ULONGLONG boxWidth = characters * (kFontCellPixels * static_cast<ULONGLONG>(scale) + 1) + 1;
  const ULONGLONG boxHeight = kFontCellPixels * static_cast<ULONGLONG>(scale) + 2;
  const ULONG left = PlaceBox(x, boxWidth, m_nWidth);
  ULONG line = PlaceBox(y, boxHeight, m_nHeight);
  if (left >= m_nWidth || line >= m_nHeight) return;
  const ULONG avail = m_nWidth - left;  // pixels left on a line
  ULONG rows = m_nHeight - line;         // lines left below the box's top
  const ULONG borderPixels = boxWidth < avail ? static_cast<ULONG>(boxWidth) : avail;
  // A line copy carries the pixels a transparent colour left alone, so it serves only opaque text on an opaque box.
  copyLines = copyLines && osd::IsOpaque(background) && osd::IsOpaque(foreground);

  MoveTo(left, line);
  if (osd::IsOpaque(background))
    for (ULONG i = 0; i < borderPixels; ++i) PutPixel(background);
  ++line;
  --rows;

  for (ULONG glyphRow = 0; glyphRow < kFontCellPixels && rows != 0; ++glyphRow) {
    PUCHAR firstCopy = nullptr;
    SIZE_T lineBytes = 0;
    for (ULONG repeat = 0; repeat < scale && rows != 0; ++repeat, ++line, --rows) {
      PUCHAR start = MoveTo(left, line);
      if (firstCopy != nullptr) {
        RtlCopyMemory(start, firstCopy, lineBytes);
        continue;
      }
      ULONG budget = avail;
      PutPixel(background);  // left frame
      --budget;
      for (SIZE_T i = 0; i < characters && budget != 0; ++i) {
        const UCHAR bits = osd::Font8x8[static_cast<UCHAR>(text[i]) * kFontCellPixels + glyphRow];
        for (ULONG bit = 0x80; bit != 0; bit >>= 1)
          for (ULONG s = 0; s < scale && budget != 0; ++s, --budget) PutPixel((bits & bit) != 0 ? foreground : background);
        if (budget != 0) {
          PutPixel(background);  // gap after the character
          --budget;
        }
      }
      if (copyLines) {
        firstCopy = start;
        lineBytes = static_cast<SIZE_T>(m_pCursor - start);
      }
    }
  }

  if (rows != 0 && osd::IsOpaque(background)) {
    MoveTo(left, line);
    for (ULONG i = 0; i < borderPixels; ++i) PutPixel(background);
  }
}
