// Where family 8 cuts a frame that lands in two parts: at whole lines, the first part stopping four lines short of
// the part boundary the board uses, so that those lines are read only once the second part has landed.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f8/device/description.h"

namespace family8 {

constexpr ULONG kMarginLines = 4;

// The lines the first part delivers of a frame of `height` lines of `lineBytes` bytes whose first board part is
// `firstLength` bytes; 0 when the geometry gives no cut: a first part of fewer than five whole lines, a second part
// of fewer than two (its check word sits on its second line), or a frame larger than a channel's area or a capture
// buffer.
constexpr ULONG MarginCutLines(ULONG lineBytes, ULONG firstLength, ULONG height) {
  if (lineBytes == 0 || firstLength / lineBytes <= kMarginLines) return 0;
  const ULONG lines = firstLength / lineBytes - kMarginLines;
  const ULONGLONG frameBytes = static_cast<ULONGLONG>(height) * lineBytes;
  if (lines + 2 > height || frameBytes > Description::kCaptureBufferSize) return 0;
  return lines;
}
static_assert(MarginCutLines(3840, 0x1FA000, 1080) == 535, "1920 x 1080 YUY2");
static_assert(MarginCutLines(2880, 0x17B800, 1080) == 535, "1920 x 1080 in the 12-bit transport");
static_assert(MarginCutLines(2560, 921600, 720) == 356, "1280 x 720 YUY2");
static_assert(MarginCutLines(3840, 4 * 3840 + 2048, 8) == 0, "fewer than five lines in the first part");

}  // namespace family8
