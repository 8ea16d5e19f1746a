// The four pixel formats the tool captures in: names, frame layouts as the driver delivers them, and frame rates as
// exact fractions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace capture_tool {

enum class PixelFormat { kYuy2, kNv12, kRgb32, kRgb24 };

// "YUY2", "NV12", "RGB32", "RGB24".
const char* FormatName(PixelFormat format);
// From the names above in any case; empty for anything else.
std::optional<PixelFormat> ParseFormatName(std::string_view name);

// One frame in the layout of a KS_VIDEOINFOHEADER: YUY2 and RGB rows padded to 4 bytes, RGB rows bottom-up when the
// header's height is positive; NV12 a luma plane of `width`-byte rows followed by interleaved U, V rows.
struct FrameLayout {
  PixelFormat format = PixelFormat::kYuy2;
  uint32_t width = 0;
  uint32_t height = 0;
  bool bottomUp = false;  // RGB only

  size_t Stride() const;      // bytes between rows (of the luma plane for NV12)
  size_t ImageBytes() const;  // the whole frame
  // Offset of the first byte of picture row y counted from the top.
  size_t RowOffset(uint32_t y) const;
};

// The BT.601 studio-range luma of pixel (x, y), y counted from the top; RGB is converted with
// Y = 16 + (66 R + 129 G + 25 B + 128) / 256.
uint8_t LumaAt(const FrameLayout& layout, const uint8_t* frame, uint32_t x, uint32_t y);

struct Fraction {
  uint32_t numerator;
  uint32_t denominator;
  bool operator==(const Fraction&) const = default;
};

// Frames per second of a frame interval in 100 ns units, as an exact fraction: 166666 is 60/1 and 166833 is
// 60000/1001 (the intervals are rounded values of those rates); other intervals give 10^7 / interval, reduced.
Fraction RateOfInterval(int64_t interval100ns);
// The same rate with every `every`-th frame kept.
Fraction KeepEvery(Fraction rate, uint32_t every);
// "60", "59.94", "7.5".
std::string RateText(Fraction rate);

}  // namespace capture_tool
