// Writing .y4m files: the stream header, FRAME records and the conversion of each pixel format to planes.
#include "tools/capture/y4m_writer.h"

#include <cstring>

namespace capture_tool {
namespace {

const char* ChromaTag(PixelFormat format) {
  switch (format) {
    case PixelFormat::kYuy2: return "C422";
    case PixelFormat::kNv12: return "C420mpeg2";
    case PixelFormat::kRgb32:
    case PixelFormat::kRgb24: return "C444";
  }
  return "";
}

// Room in the header for a rate written at the end: the longest F field ("F4294967295:4294967295") is 18 bytes
// longer than the shortest ("F1:1"), and the X parameter takes 3 more.
constexpr size_t kHeaderRoom = 24;

uint8_t Clamp(int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

void Yuy2Planes(const FrameLayout& layout, const uint8_t* frame, uint8_t* y, uint8_t* u, uint8_t* v) {
  const uint32_t chromaWidth = (layout.width + 1) / 2;
  for (uint32_t row = 0; row < layout.height; ++row) {
    const uint8_t* in = frame + layout.RowOffset(row);
    for (uint32_t x = 0; x < layout.width; ++x) *y++ = in[2 * size_t{x}];
    for (uint32_t pair = 0; pair < chromaWidth; ++pair) {
      *u++ = in[4 * size_t{pair} + 1];
      // An odd last pixel carries its Y and U only: its V is taken as neutral.
      *v++ = 4 * size_t{pair} + 3 < 2 * size_t{layout.width} ? in[4 * size_t{pair} + 3] : 128;
    }
  }
}

void Nv12Planes(const FrameLayout& layout, const uint8_t* frame, uint8_t* y, uint8_t* u, uint8_t* v) {
  const size_t lumaBytes = size_t{layout.width} * layout.height;
  std::memcpy(y, frame, lumaBytes);
  const uint8_t* chroma = frame + lumaBytes;
  const size_t pairs = size_t{layout.width} / 2 * (layout.height / 2);
  for (size_t i = 0; i < pairs; ++i) {
    u[i] = chroma[2 * i];
    v[i] = chroma[2 * i + 1];
  }
}

void RgbPlanes(const FrameLayout& layout, const uint8_t* frame, uint8_t* y, uint8_t* u, uint8_t* v) {
  const size_t pixelBytes = layout.format == PixelFormat::kRgb32 ? 4 : 3;
  for (uint32_t row = 0; row < layout.height; ++row) {
    const uint8_t* in = frame + layout.RowOffset(row);
    for (uint32_t x = 0; x < layout.width; ++x, in += pixelBytes) {
      const int b = in[0], g = in[1], r = in[2];
      *y++ = Clamp(16 + ((66 * r + 129 * g + 25 * b + 128) >> 8));
      *u++ = Clamp(128 + ((-38 * r - 74 * g + 112 * b + 128) >> 8));
      *v++ = Clamp(128 + ((112 * r - 94 * g - 18 * b + 128) >> 8));
    }
  }
}

// Bytes of one chroma plane.
size_t ChromaPlaneBytes(const FrameLayout& layout) {
  switch (layout.format) {
    case PixelFormat::kYuy2: return size_t{(layout.width + 1) / 2} * layout.height;
    case PixelFormat::kNv12: return size_t{layout.width / 2} * (layout.height / 2);
    case PixelFormat::kRgb32:
    case PixelFormat::kRgb24: return size_t{layout.width} * layout.height;
  }
  return 0;
}

}  // namespace

std::string Y4mStreamHeader(const FrameLayout& layout, Fraction rate) {
  return "YUV4MPEG2 W" + std::to_string(layout.width) + " H" + std::to_string(layout.height) + " F" +
         std::to_string(rate.numerator) + ":" + std::to_string(rate.denominator) + " Ip A1:1 " +
         ChromaTag(layout.format) + "\n";
}

void ToY4mPlanes(const FrameLayout& layout, const uint8_t* frame, std::vector<uint8_t>& planes) {
  const size_t luma = size_t{layout.width} * layout.height;
  const size_t chroma = ChromaPlaneBytes(layout);
  planes.resize(luma + 2 * chroma);
  uint8_t* y = planes.data();
  uint8_t* u = y + luma;
  uint8_t* v = u + chroma;
  switch (layout.format) {
    case PixelFormat::kYuy2: Yuy2Planes(layout, frame, y, u, v); break;
    case PixelFormat::kNv12: Nv12Planes(layout, frame, y, u, v); break;
    case PixelFormat::kRgb32:
    case PixelFormat::kRgb24: RgbPlanes(layout, frame, y, u, v); break;
  }
}

std::string Y4mPaddedHeader(const FrameLayout& layout, Fraction rate, size_t length) {
  std::string header = Y4mStreamHeader(layout, rate);
  header.pop_back();  // the newline
  if (header.size() + 3 > length) return {};
  return header + " X" + std::string(length - header.size() - 3, '_') + "\n";
}

Y4mWriter::Y4mWriter(const std::string& path, const FrameLayout& layout, Fraction rate)
    : layout_(layout), file_(path), headerBytes_(Y4mStreamHeader(layout, rate).size() + kHeaderRoom) {
  const std::string header = Y4mPaddedHeader(layout, rate, headerBytes_);
  file_.Append(header.data(), header.size());
}

bool Y4mWriter::WriteFrame(const uint8_t* frame) {
  static const char kFrameTag[] = "FRAME\n";
  if (!file_.Error().empty()) return false;
  ToY4mPlanes(layout_, frame, planes_);
  if (!file_.Append(kFrameTag, sizeof kFrameTag - 1, planes_.data(), planes_.size())) return false;
  ++frames_;
  return true;
}

bool Y4mWriter::Close(std::optional<Fraction> rate) {
  if (rate && file_.Bytes() >= headerBytes_) {
    const std::string header = Y4mPaddedHeader(layout_, *rate, headerBytes_);
    if (!header.empty()) file_.Overwrite(0, header.data(), header.size());
  }
  return file_.Close();
}

}  // namespace capture_tool
