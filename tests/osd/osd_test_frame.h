// A frame buffer of the OSD tests in any of the four formats, with the canvas over it and guard bytes after it.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "driver/lib/osd/frame_canvas.h"
#include "driver/lib/osd/osd_format.h"

namespace osd_test {

const char* FormatName(osd::OsdFormat format);
constexpr osd::OsdFormat kAllFormats[] = {osd::OsdFormat::Rgb32, osd::OsdFormat::Yuy2, osd::OsdFormat::Nv12,
                                          osd::OsdFormat::Rgb24};

struct CanvasDeleter {
  void operator()(CFrameCanvas* canvas) const { delete canvas; }
};
using CanvasPtr = std::unique_ptr<CFrameCanvas, CanvasDeleter>;

// Limited-range luma of a grey level, as YUY2 and NV12 frames carry it.
uint8_t LumaOfLevel(uint8_t level);

class TestFrame {
 public:
  static constexpr size_t kGuardBytes = 256;
  static constexpr uint8_t kGuard = 0xA5;

  // RGB frames are bottom-up unless `topDown`; the canvas comes from osd::CreateFrameCanvas with `background`.
  TestFrame(osd::OsdFormat format, uint32_t width, uint32_t height, bool topDown = false,
            osd::CanvasBackground background = osd::CanvasBackground::Black);

  // Pre-fills the frame with bytes no drawing writes: non-grey RGB (1, 2, 3, 4) and YUV bytes of 5.
  void FillUnwritten();
  bool GuardIntact() const;

  // Pixel (x, y) counted from the top of the picture.
  bool Written(uint32_t x, uint32_t y) const;  // carries a value only drawing produces
  uint8_t Level(uint32_t x, uint32_t y) const;  // B of RGB (which the tests expect grey), luma of YUV
  const uint8_t* PixelBytes(uint32_t x, uint32_t y) const;  // RGB: B, G, R(, A); YUY2: luma then own chroma
  std::pair<uint8_t, uint8_t> Chroma(uint32_t x, uint32_t y) const;  // YUY2 and NV12: U, V of the pixel

  osd::OsdFormat format() const { return format_; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  size_t frameBytes() const { return frameBytes_; }
  CFrameCanvas* canvas() const { return canvas_.get(); }
  std::vector<uint8_t> Snapshot() const { return {bytes_.begin(), bytes_.begin() + frameBytes_}; }

 private:
  size_t RowOffset(uint32_t y) const;

  osd::OsdFormat format_;
  uint32_t width_;
  uint32_t height_;
  bool bottomUp_;
  size_t frameBytes_;
  std::vector<uint8_t> bytes_;
  CanvasPtr canvas_;
};

}  // namespace osd_test
