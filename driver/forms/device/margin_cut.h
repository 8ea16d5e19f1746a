// Where a frame that lands in two parts is cut by a board family that reads it at whole lines with a margin: the
// first part stops four lines short of the part boundary the board uses, so that those lines are read only once the
// second part has landed (the older generation's boards and family 8).
#pragma once

#include "driver/common/kernel.h"

namespace forms {

constexpr ULONG kMarginLines = 4;

// The lines the first part delivers of a frame of `height` lines of `lineBytes` bytes whose first board part is
// `firstLength` bytes; 0 when the geometry gives no cut: a first part of fewer than five whole lines, a second part
// of fewer than two (its check word sits on its second line), or a frame of more than `largestFrameBytes`.
constexpr ULONG MarginCutLines(ULONG lineBytes, ULONG firstLength, ULONG height, ULONG largestFrameBytes) {
  if (lineBytes == 0 || firstLength / lineBytes <= kMarginLines) return 0;
  const ULONG lines = firstLength / lineBytes - kMarginLines;
  const ULONGLONG frameBytes = static_cast<ULONGLONG>(height) * lineBytes;
  if (lines + 2 > height || frameBytes > largestFrameBytes) return 0;
  return lines;
}
static_assert(MarginCutLines(3840, 0x1FA000, 1080, 0x400000) == 535, "1920 x 1080 YUY2");
static_assert(MarginCutLines(2880, 0x17B800, 1080, 0x400000) == 535, "1920 x 1080 at 12 bits a pixel");
static_assert(MarginCutLines(2560, 921600, 720, 0x400000) == 356, "1280 x 720 YUY2");
static_assert(MarginCutLines(3840, 4 * 3840 + 2048, 8, 0x400000) == 0, "fewer than five lines in the first part");
static_assert(MarginCutLines(3840, 0x1FA000, 1080, 1920 * 1079 * 2) == 0, "a frame beyond the limit");

}  // namespace forms
