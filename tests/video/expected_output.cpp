// Rebuilding the frame fills' output from the library routines they call, in the order they call them.
#include "tests/video/expected_output.h"

#include <algorithm>
#include <cstring>

#include "driver/lib/imaging/colour_convert.h"
#include "driver/lib/imaging/picture_adjust.h"
#include "driver/lib/imaging/scaler.h"
#include "driver/lib/imaging/transport_decode.h"
#include "sim/pattern/pattern_renderer.h"

namespace video_test {
namespace {

// The landscape frame a rotated output is transposed from.
constexpr int32_t kLandscapeWidth = 1920;
constexpr int32_t kLandscapeHeight = 1080;

bool IsRgb(OutputKind kind) { return kind == OutputKind::kRgb32 || kind == OutputKind::kRgb24; }

uint32_t RgbBytesPerPixel(OutputKind kind) { return kind == OutputKind::kRgb32 ? 4 : 3; }

uint32_t RowBytes(const FramePipeline& p) {
  if (IsRgb(p.kind)) return (RgbBytesPerPixel(p.kind) * static_cast<uint32_t>(p.width) + 3) / 4 * 4;
  return p.kind == OutputKind::kNv12 ? static_cast<uint32_t>(p.width) : 2 * static_cast<uint32_t>(p.width);
}

// The tight YUY2 frame `source` in the output format.
void Convert(const FramePipeline& p, const uint8_t* source, uint8_t* destination) {
  const int32_t height = static_cast<int32_t>(p.OutputHeight());
  if (p.kind == OutputKind::kNv12)
    imaging::VideoConvertYUY2ToNV12(source, destination, p.width, height, p.width);
  else
    imaging::VideoConvertYUY2ToRGB(p.kind == OutputKind::kRgb32 ? 32 : 24, p.height > 0, source, destination, p.width,
                                   height, static_cast<int32_t>(RowBytes(p)));
}

// The picture controls applied to the tight YUY2 frame `yuy2` as the fills apply them: not at all at the neutral 128.
void AdjustPicture(const FramePipeline& p, uint8_t* yuy2, int32_t width, int32_t height) {
  const PictureControls& c = p.picture;
  if (c.brightness == 128 && c.contrast == 128 && c.saturation == 128) return;
  const imaging::PictureAdjustment gains = imaging::MakePictureAdjustment(c.brightness, c.contrast, c.saturation);
  imaging::VideoAdjustBuffer(yuy2, width, height, gains.contrastGain, gains.brightnessOffset, gains.saturationGain);
}

// The tight YUY2 frame of the output size in the output format.
std::vector<uint8_t> InOutputFormat(const FramePipeline& p, std::vector<uint8_t> yuy2) {
  if (p.kind == OutputKind::kYuy2) return yuy2;
  std::vector<uint8_t> output(p.OutputBytes());
  Convert(p, yuy2.data(), output.data());
  return output;
}

// Frame `frame` of the simulated board's YUY2 picture of the pipeline's input on `channel`.
std::vector<uint8_t> RenderedInput(const FramePipeline& p, unsigned channel, uint32_t frame) {
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(channel, sim::pattern::Layout::kYuy2, p.inputWidth, p.inputLines,
                     sim::pattern::FrameBytes(sim::pattern::Layout::kYuy2, p.inputWidth, p.inputLines));
  const uint8_t* picture = renderer.Render(frame);
  return std::vector<uint8_t>(picture, picture + sim::pattern::FrameBytes(sim::pattern::Layout::kYuy2, p.inputWidth,
                                                                          p.inputLines));
}

// Whether family 2's fill reduces into RGB through a YUY2 frame of the output size (20 MiB at most).
bool ReducesThroughYuy2(int32_t inWidth, int32_t inHeight, int32_t width, int32_t height) {
  return inWidth % 2 == 0 && width % 2 == 0 && 2 * static_cast<int64_t>(width) * height <= 0x1400000 &&
         (width < inWidth || height < inHeight);
}

}  // namespace

uint32_t FramePipeline::OutputBytes() const {
  return kind == OutputKind::kNv12 ? RowBytes(*this) * OutputHeight() * 3 / 2 : RowBytes(*this) * OutputHeight();
}

std::vector<uint8_t> ExpectedOutput(const FramePipeline& p, unsigned channel, uint32_t frame) {
  const int32_t inWidth = static_cast<int32_t>(p.inputWidth);
  const int32_t inHeight = static_cast<int32_t>(p.InputFrameHeight());
  const int32_t outHeight = static_cast<int32_t>(p.OutputHeight());

  std::vector<uint8_t> decoded(2 * static_cast<size_t>(inWidth) * inHeight);
  imaging::SetDeInterlace(RenderedInput(p, channel, frame).data(), decoded.data(), inWidth, inHeight, p.interlaced, 0);

  AdjustPicture(p, decoded.data(), inWidth, inHeight);

  std::vector<uint8_t> yuy2 = std::move(decoded);
  if (p.rotated) {
    std::vector<uint8_t> landscape(2 * static_cast<size_t>(kLandscapeWidth) * kLandscapeHeight);
    imaging::VideoScalerYUY2(nullptr, yuy2.data(), landscape.data(), inWidth, inHeight, kLandscapeWidth,
                             kLandscapeHeight, 0);
    yuy2.assign(landscape.size(), 0);
    imaging::TransposeYUY2(landscape.data(), yuy2.data(), kLandscapeWidth, kLandscapeHeight, 0);
  } else if (inWidth != p.width || inHeight != outHeight) {
    std::vector<uint8_t> scaled(2 * static_cast<size_t>(p.width) * outHeight);
    imaging::VideoScalerYUY2(nullptr, yuy2.data(), scaled.data(), inWidth, inHeight, p.width, outHeight, 0);
    yuy2 = std::move(scaled);
  }
  return InOutputFormat(p, std::move(yuy2));
}

std::vector<uint8_t> ExpectedFamily2Picture(const FramePipeline& p, const uint8_t* captured) {
  const int32_t inWidth = static_cast<int32_t>(p.inputWidth);
  const int32_t inHeight = static_cast<int32_t>(p.InputFrameHeight());
  const int32_t outHeight = static_cast<int32_t>(p.OutputHeight());
  const size_t rowBytes = 2 * static_cast<size_t>(inWidth);
  std::vector<uint8_t> yuy2(rowBytes * inHeight);
  for (int32_t row = 0; row < inHeight; ++row)
    std::memcpy(&yuy2[row * rowBytes], captured + (p.interlaced ? row / 2 : row) * rowBytes, rowBytes);

  AdjustPicture(p, yuy2.data(), inWidth, inHeight);
  if (inWidth != p.width || inHeight != outHeight) {
    std::vector<uint8_t> scaled(2 * static_cast<size_t>(p.width) * outHeight);
    if (!IsRgb(p.kind) || ReducesThroughYuy2(inWidth, inHeight, p.width, outHeight))
      imaging::VideoScalerYUY2(imaging::kScalerLimits4096, nullptr, yuy2.data(), scaled.data(), inWidth, inHeight,
                               p.width, outHeight, 0);
    else
      imaging::VideoScaleNearest(yuy2.data(), scaled.data(), inWidth, inHeight, p.width, outHeight, 0);
    yuy2 = std::move(scaled);
  }
  return InOutputFormat(p, std::move(yuy2));
}

std::vector<uint8_t> ExpectedFamily3Picture(const FramePipeline& p, const uint8_t* captured) {
  const int32_t inWidth = static_cast<int32_t>(p.inputWidth);
  const int32_t inHeight = static_cast<int32_t>(p.InputFrameHeight());
  const int32_t outHeight = static_cast<int32_t>(p.OutputHeight());
  const size_t rowBytes = 2 * static_cast<size_t>(inWidth);
  auto row = [&](std::vector<uint8_t>& frame, int32_t r) { return frame.begin() + r * rowBytes; };

  std::vector<uint8_t> yuy2(rowBytes * inHeight);
  for (int32_t r = 0; r < inHeight; ++r)
    std::memcpy(&yuy2[r * rowBytes], captured + (p.interlaced ? r / 2 : r) * rowBytes, rowBytes);
  if (p.interlaced) {
    if (inHeight > 2) std::copy(row(yuy2, inHeight - 3), row(yuy2, inHeight - 2), row(yuy2, inHeight - 1));
    if (inHeight > 3) std::copy(row(yuy2, inHeight - 4), row(yuy2, inHeight - 3), row(yuy2, inHeight - 2));
  } else {
    for (size_t b = 0; b < rowBytes; b += 2) {
      yuy2[(inHeight - 1) * rowBytes + b] = 0x10;
      yuy2[(inHeight - 1) * rowBytes + b + 1] = 0x80;
    }
  }

  AdjustPicture(p, yuy2.data(), inWidth, inHeight);
  if (inWidth != p.width || inHeight != outHeight) {
    std::vector<uint8_t> scaled(2 * static_cast<size_t>(p.width) * outHeight);
    const bool area = inWidth <= 4096 && inHeight <= 4096 && p.width <= 4096 && outHeight <= 4096 &&
                      inWidth % 2 == 0 && p.width % 2 == 0 && (p.width < inWidth || outHeight < inHeight) &&
                      rowBytes * inHeight <= 0x180000;
    if (area) {
      // The 4096 limits send exactly such a reduction to the area average.
      imaging::VideoScalerYUY2(imaging::kScalerLimits4096, nullptr, yuy2.data(), scaled.data(), inWidth, inHeight,
                               p.width, outHeight, 0);
    } else if (inWidth == 720 && inHeight == 480 && p.width == 720 && outHeight == 576) {
      for (int32_t r = 0; r < 576; ++r) {
        if (r >= 48 && r < 528) {
          std::copy(row(yuy2, r - 48), row(yuy2, r - 47), scaled.begin() + r * 1440);
          continue;
        }
        for (int32_t b = 0; b < 1440; b += 2) {
          scaled[r * 1440 + b] = 0x10;
          scaled[r * 1440 + b + 1] = 0x80;
        }
      }
    } else {
      // Limits that send nothing to the area average: the fixed routines and the nearest-neighbour scaler.
      imaging::VideoScalerYUY2(imaging::ScalerLimits{0, 0}, nullptr, yuy2.data(), scaled.data(), inWidth, inHeight,
                               p.width, outHeight, 0);
    }
    yuy2 = std::move(scaled);
  }
  return InOutputFormat(p, std::move(yuy2));
}

std::vector<uint8_t> ExpectedFamily2Output(const FramePipeline& p, unsigned channel, uint32_t frame) {
  return ExpectedFamily2Picture(p, RenderedInput(p, channel, frame).data());
}

std::vector<uint8_t> ExpectedFamily3Output(const FramePipeline& p, unsigned channel, uint32_t frame) {
  return ExpectedFamily3Picture(p, RenderedInput(p, channel, frame).data());
}

std::optional<sim::pattern::Stamp> ReadOutputStamp(const FramePipeline& p, const uint8_t* output) {
  using sim::pattern::kStampCell;
  using sim::pattern::kStampCells;
  const uint32_t outHeight = p.OutputHeight();
  const uint32_t outWidth = static_cast<uint32_t>(p.width);
  // Where input pixel (x, y) lands: scaled in proportion, and for a rotated output scaled to the landscape frame
  // and then turned (its rows become columns).
  auto luma = [&](uint32_t x, uint32_t y) -> uint8_t {
    uint32_t column, row;
    if (p.rotated) {
      column = y * kLandscapeHeight / p.InputFrameHeight();
      row = x * kLandscapeWidth / p.inputWidth;
    } else {
      column = x * outWidth / p.inputWidth;
      row = y * outHeight / p.InputFrameHeight();
    }
    if (p.kind == OutputKind::kYuy2) return output[row * RowBytes(p) + 2 * column];
    if (p.kind == OutputKind::kNv12) return output[row * RowBytes(p) + column];
    const uint32_t stored = p.height > 0 ? outHeight - 1 - row : row;
    return output[stored * RowBytes(p) + column * RgbBytesPerPixel(p.kind) + 1];
  };
  // A YUY2 picture of the stamp's cells at the input's scale, for the pattern's own reader.
  constexpr uint32_t kStripWidth = kStampCells * kStampCell;
  std::vector<uint8_t> strip(2 * kStripWidth * kStampCell, 128);
  for (uint32_t y = 0; y < kStampCell; ++y)
    for (uint32_t x = 0; x < kStripWidth; ++x) strip[2 * (y * kStripWidth + x)] = luma(x, y);
  return sim::pattern::DecodeStamp(strip.data(), kStripWidth, kStampCell, 2 * kStripWidth);
}

std::optional<sim::pattern::Stamp> ReadFamily3OutputStamp(const FramePipeline& p, const uint8_t* output) {
  constexpr uint32_t kBarRows = 48;
  if (p.inputWidth != 720 || p.InputFrameHeight() != 480 || p.width != 720 || p.OutputHeight() != 576)
    return ReadOutputStamp(p, output);
  // Both ways up the picture's rows are stored rows 48 to 527; in NV12 the luma plane's.
  FramePipeline picture = p;
  picture.height = p.height < 0 ? -480 : 480;
  return ReadOutputStamp(picture, output + kBarRows * RowBytes(p));
}

}  // namespace video_test
