// The OSD tests' frame buffer: layout per format, pre-fill, guard bytes and pixel reads.
#include "tests/osd/osd_test_frame.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "driver/common/ks_guids.h"

namespace osd_test {

using osd::OsdFormat;

// Gives the OSD tests a frame whose every pixel can be asked whether drawing reached it. The
// constructor sizes the buffer, appends guard bytes, creates the canvas over it and pre-fills the
// picture. Readers then take coordinates from the top of the picture and go through RowOffset,
// which hides the row order.
const char* FormatName(OsdFormat format) {
  switch (format) {
    case OsdFormat::Rgb32: return "RGB32";
    case OsdFormat::Yuy2: return "YUY2";
    case OsdFormat::Nv12: return "NV12";
    case OsdFormat::Rgb24: return "RGB24";
  }
  return "?";
}

// Adding 127 rounds to the nearest step: level 0 gives 16, 128 gives 126 and 255 gives 235.
uint8_t LumaOfLevel(uint8_t level) { return static_cast<uint8_t>((level * 219 + 127) / 255 + 16); }

namespace {

size_t BytesPerPixel(OsdFormat format) {
  switch (format) {
    case OsdFormat::Rgb32: return 4;
    case OsdFormat::Rgb24: return 3;
    case OsdFormat::Yuy2: return 2;
    case OsdFormat::Nv12: return 1;
  }
  return 0;
}

}  // namespace

TestFrame::TestFrame(OsdFormat format, uint32_t width, uint32_t height, bool topDown,
                     osd::CanvasBackground background)
    : format_(format), width_(width), height_(height),
      bottomUp_(!topDown && (format == OsdFormat::Rgb32 || format == OsdFormat::Rgb24)) {
  // Rows are packed with no alignment; for NV12 this covers luma only, and the interleaved chroma
  // adds half as much.
  frameBytes_ = size_t{width} * height * BytesPerPixel(format);
  if (format == OsdFormat::Nv12) frameBytes_ += size_t{width} * height / 2;
  // The buffer must reach its final size before the canvas is created, because the canvas is given
  // its address.
  bytes_.assign(frameBytes_ + kGuardBytes, kGuard);
  ULONG bitCount = 0;
  ULONG compression = 0;
  switch (format) {
    case OsdFormat::Rgb32: bitCount = 32; break;
    case OsdFormat::Rgb24: bitCount = 24; break;
    case OsdFormat::Yuy2: bitCount = 16, compression = ks_guids::kFourccYuy2; break;
    case OsdFormat::Nv12: bitCount = 12, compression = ks_guids::kFourccNv12; break;
  }
  // A negative height asks for top-down rows. It is passed on for YUV too, but bottomUp_ stays
  // false there, so YUV is read top row first either way.
  const LONG signedHeight = topDown ? -static_cast<LONG>(height) : static_cast<LONG>(height);
  CFrameCanvas* canvas = nullptr;
  OsdFormat created;
  EXPECT_EQ(osd::CreateFrameCanvas(bitCount, compression, static_cast<LONG>(width), signedHeight, bytes_.data(),
                                   &canvas, &created, background),
            STATUS_SUCCESS);
  EXPECT_EQ(created, format);
  canvas_.reset(canvas);
  // Done after the canvas exists, so anything its creation may have written is replaced by the
  // pre-fill.
  FillUnwritten();
}

void TestFrame::FillUnwritten() {
  if (format_ == OsdFormat::Rgb32 || format_ == OsdFormat::Rgb24) {
    const size_t step = BytesPerPixel(format_);
    for (size_t i = 0; i < frameBytes_; ++i) bytes_[i] = static_cast<uint8_t>(1 + i % step);
  } else {
    std::fill(bytes_.begin(), bytes_.begin() + frameBytes_, 5);
  }
}

bool TestFrame::GuardIntact() const {
  return std::all_of(bytes_.begin() + frameBytes_, bytes_.end(), [](uint8_t b) { return b == kGuard; });
}

size_t TestFrame::RowOffset(uint32_t y) const {
  const uint32_t row = bottomUp_ ? height_ - 1 - y : y;
  return size_t{row} * width_ * BytesPerPixel(format_);
}

const uint8_t* TestFrame::PixelBytes(uint32_t x, uint32_t y) const {
  return bytes_.data() + RowOffset(y) + size_t{x} * BytesPerPixel(format_);
}

// Meant for YUV frames only. Clearing the low bit of x finds the pair that shares chroma: pixel 3
// in YUY2 reads bytes 5 and 7 of its row, and in an 8x4 NV12 frame bytes 34 and 35. NV12 also
// shares each chroma row between two lines.
std::pair<uint8_t, uint8_t> TestFrame::Chroma(uint32_t x, uint32_t y) const {
  if (format_ == OsdFormat::Yuy2) {
    const uint8_t* pair = bytes_.data() + RowOffset(y) + 2 * size_t{x & ~1u};
    return {pair[1], pair[3]};
  }
  const uint8_t* pair = bytes_.data() + size_t{width_} * height_ + size_t{width_} * (y / 2) + (x & ~1u);
  return {pair[0], pair[1]};
}

uint8_t TestFrame::Level(uint32_t x, uint32_t y) const { return PixelBytes(x, y)[0]; }

// Relies on the pre-fill: RGB bytes 1, 2, 3 are not grey and a luma of 5 is below black. A drawn
// black pixel therefore counts as written.
bool TestFrame::Written(uint32_t x, uint32_t y) const {
  const uint8_t* p = PixelBytes(x, y);
  switch (format_) {
    case OsdFormat::Rgb32:
    case OsdFormat::Rgb24: return p[0] == p[1] && p[1] == p[2];
    case OsdFormat::Yuy2: return p[0] >= 16;
    case OsdFormat::Nv12: return p[0] >= 16;
  }
  return false;
}

}  // namespace osd_test
