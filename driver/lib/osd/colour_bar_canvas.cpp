// The colour bars behind message frames: row 0 through the canvas's pixel writer, the other rows copied.
#include "driver/lib/osd/colour_bar_canvas.h"

#include "driver/lib/osd/canvas_palette.h"

namespace osd {
namespace {

constexpr ULONG kBars[] = {kWhite, kYellow, kCyan, kGreen, kMagenta, kRed, kBlue, kBlack};
constexpr ULONGLONG kBarCount = sizeof kBars / sizeof kBars[0];

// Draws row 0 of the bars; returns its first byte and sets `end` after its last (nullptr when the canvas has no
// row 0 or no buffer).
PUCHAR DrawFirstRow(CFrameCanvas& canvas, PUCHAR* end) {
  PUCHAR first = canvas.MoveTo(0, 0);
  if (first == nullptr) return nullptr;
  PUCHAR cursor = first;
  const ULONGLONG width = canvas.Width();
  for (ULONGLONG x = 0; x < width; ++x) canvas.PutPixelAt(cursor, kBars[x * kBarCount / width]);
  *end = cursor;
  return first;
}

}  // namespace

void DrawColourBars(CFrameCanvas& canvas) {
  PUCHAR end = nullptr;
  const PUCHAR first = DrawFirstRow(canvas, &end);
  if (first == nullptr) return;
  const SIZE_T rowBytes = static_cast<SIZE_T>(end - first);
  // MoveTo, not an offset: a bottom-up canvas keeps row 0 last in the buffer.
  for (ULONG y = 1; y < canvas.Height(); ++y) RtlCopyMemory(canvas.MoveTo(0, y), first, rowBytes);
}

void DrawColourBars(CFrameCanvasNV12& canvas) {
  PUCHAR end = nullptr;
  const PUCHAR luma = DrawFirstRow(canvas, &end);
  if (luma == nullptr) return;
  const SIZE_T width = canvas.Width();
  const ULONG height = canvas.Height();
  for (ULONG y = 1; y < height; ++y) RtlCopyMemory(luma + width * y, luma, width);
  // Chroma rows: height / 2 of them, each width bytes of which the pairs cover width rounded down to even.
  const PUCHAR chroma = luma + width * height;
  const SIZE_T pairBytes = width & ~static_cast<SIZE_T>(1);
  for (ULONG row = 1; row < height / 2; ++row) RtlCopyMemory(chroma + width * row, chroma, pairBytes);
}

}  // namespace osd
