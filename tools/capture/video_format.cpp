// Pixel formats, frame layouts and frame rates.
#include "tools/capture/video_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace capture_tool {
namespace {

struct NamedFormat {
  PixelFormat format;
  const char* name;
};
constexpr NamedFormat kNames[] = {
    {PixelFormat::kYuy2, "YUY2"}, {PixelFormat::kNv12, "NV12"}, {PixelFormat::kRgb32, "RGB32"}, {PixelFormat::kRgb24, "RGB24"}};

size_t PaddedRow(size_t bytes) { return (bytes + 3) & ~size_t{3}; }

Fraction Reduced(uint64_t numerator, uint64_t denominator) {
  const uint64_t divisor = std::gcd(numerator, denominator);
  return Fraction{static_cast<uint32_t>(numerator / divisor), static_cast<uint32_t>(denominator / divisor)};
}

}  // namespace

const char* FormatName(PixelFormat format) {
  for (const NamedFormat& named : kNames)
    if (named.format == format) return named.name;
  return "?";
}

std::optional<PixelFormat> ParseFormatName(std::string_view name) {
  for (const NamedFormat& named : kNames) {
    const std::string_view candidate(named.name);
    if (candidate.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i)
      same = std::toupper(static_cast<unsigned char>(name[i])) == candidate[i];
    if (same) return named.format;
  }
  return std::nullopt;
}

size_t FrameLayout::Stride() const {
  switch (format) {
    case PixelFormat::kYuy2: return PaddedRow(size_t{width} * 2);
    case PixelFormat::kNv12: return width;
    case PixelFormat::kRgb32: return size_t{width} * 4;
    case PixelFormat::kRgb24: return PaddedRow(size_t{width} * 3);
  }
  return 0;
}

size_t FrameLayout::ImageBytes() const {
  if (format == PixelFormat::kNv12) return size_t{width} * height * 3 / 2;
  return Stride() * height;
}

size_t FrameLayout::RowOffset(uint32_t y) const {
  const uint32_t stored = bottomUp && (format == PixelFormat::kRgb32 || format == PixelFormat::kRgb24) ? height - 1 - y : y;
  return Stride() * stored;
}

uint8_t LumaAt(const FrameLayout& layout, const uint8_t* frame, uint32_t x, uint32_t y) {
  const uint8_t* row = frame + layout.RowOffset(y);
  switch (layout.format) {
    case PixelFormat::kYuy2: return row[size_t{x} * 2];
    case PixelFormat::kNv12: return row[x];
    case PixelFormat::kRgb32:
    case PixelFormat::kRgb24: {
      const uint8_t* bgr = row + size_t{x} * (layout.format == PixelFormat::kRgb32 ? 4 : 3);
      return static_cast<uint8_t>(16 + ((66 * bgr[2] + 129 * bgr[1] + 25 * bgr[0] + 128) >> 8));
    }
  }
  return 0;
}

Fraction RateOfInterval(int64_t interval100ns) {
  if (interval100ns <= 0) return Fraction{0, 1};
  const double fps = 1e7 / static_cast<double>(interval100ns);
  // An interval is a whole number of 100 ns units: a rate within one unit of it is the one meant.
  const double tolerance = fps * fps / 1e7;
  const double whole = std::round(fps);
  if (std::fabs(fps - whole) <= tolerance) return Fraction{static_cast<uint32_t>(whole), 1};
  const double ntsc = std::round(fps * 1.001);
  if (std::fabs(fps - ntsc / 1.001) <= tolerance) return Reduced(static_cast<uint64_t>(ntsc) * 1000, 1001);
  return Reduced(10000000, static_cast<uint64_t>(interval100ns));
}

Fraction KeepEvery(Fraction rate, uint32_t every) {
  return Reduced(rate.numerator, uint64_t{rate.denominator} * (every == 0 ? 1 : every));
}

std::string RateText(Fraction rate) {
  if (rate.denominator == 0) return "?";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(rate.numerator) / rate.denominator);
  std::string out(text);
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

}  // namespace capture_tool
