// Rebuilding the frame fills' output from the library routines they call, in the order they call them.
#include "tests/video/expected_output.h"

#include <algorithm>
#include <cstring>

#include "driver/lib/imaging/colour_convert.h"
#include "driver/lib/imaging/fixed_scalers.h"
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

// An interlaced family-6 frame's last two rows repeat rows h-3 and h-4 (frames too short for them keep theirs).
void RepeatTailRows(std::vector<uint8_t>& frame, int32_t height, size_t rowBytes) {
  auto row = [&](int32_t r) { return frame.begin() + r * rowBytes; };
  if (height > 2) std::copy(row(height - 3), row(height - 2), row(height - 1));
  if (height > 3) std::copy(row(height - 4), row(height - 3), row(height - 2));
}

// Family 6's captured frame decoded to a tight YUY2 frame of its own size.
std::vector<uint8_t> Family6Decoded(const FramePipeline& p, uint32_t transport, const uint8_t* captured) {
  const int32_t width = static_cast<int32_t>(p.inputWidth);
  const int32_t height = static_cast<int32_t>(p.InputFrameHeight());
  const size_t rowBytes = 2 * static_cast<size_t>(width);
  std::vector<uint8_t> frame(rowBytes * height);
  if (transport == 2) {
    imaging::DecodeTransportMode2(captured, frame.data(), width, height, p.interlaced, 0);
    return frame;
  }
  if (transport == 1) {
    // The library's decoder pairs every line but the last with the one after it, as family 6 pairs all of them: the
    // rows down to h-3 agree, and the last two are replaced either way, interlaced or not.
    imaging::DecodeTransportMode1(false, captured, frame.data(), width, height, p.interlaced, 0);
    RepeatTailRows(frame, height, rowBytes);
    return frame;
  }
  for (int32_t r = 0; r < height; ++r)
    std::memcpy(&frame[r * rowBytes], captured + (p.interlaced ? r / 2 : r) * rowBytes, rowBytes);
  if (p.interlaced) RepeatTailRows(frame, height, rowBytes);
  return frame;
}

// Output macropixel j of row i copies source macropixel (j x dx) >> 16 of row (i x dy) >> 16, the steps
// (in << 16) / out.
std::vector<uint8_t> NearestMacropixels(const std::vector<uint8_t>& source, int32_t inWidth, int32_t inHeight,
                                        int32_t width, int32_t height) {
  const int64_t dx = (int64_t{inWidth} << 16) / width;
  const int64_t dy = (int64_t{inHeight} << 16) / height;
  std::vector<uint8_t> out(2 * static_cast<size_t>(width) * height);
  for (int32_t i = 0; i < height; ++i) {
    const int64_t row = (i * dy) >> 16;
    for (int32_t j = 0; j < width / 2; ++j) {
      const int64_t macropixel = (j * dx) >> 16;
      std::memcpy(&out[(static_cast<size_t>(i) * width + 2 * j) * 2], &source[(row * inWidth + 2 * macropixel) * 2], 4);
    }
  }
  return out;
}

// A tight YUY2 frame of `width` x `height` brought to `outWidth` x `outHeight` by `scaling`; empty when the scaling
// does not serve that pair of sizes.
std::vector<uint8_t> Family6Scaled(std::vector<uint8_t> frame, int32_t width, int32_t height, int32_t outWidth,
                                   int32_t outHeight, Family6Scaling scaling) {
  std::vector<uint8_t> out(2 * static_cast<size_t>(outWidth) * outHeight);
  switch (scaling) {
    case Family6Scaling::kNone:
      if (width != outWidth || height != outHeight) return {};
      return frame;
    case Family6Scaling::kFixed:
      if (width != 1280 || height != 720 || outWidth != 1920 || outHeight != 1080) return {};
      imaging::Scale720pTo1080p(frame.data(), out.data());
      return out;
    case Family6Scaling::kDoubling:
      if (outWidth != 2 * width || outHeight != 2 * height) return {};
      imaging::Upscale2x(frame.data(), out.data(), width, height);
      return out;
    case Family6Scaling::kNearest:
      return NearestMacropixels(frame, width, height, outWidth, outHeight);
    case Family6Scaling::kArea:
      // Within the 4096 limits the scaler sends exactly such a reduction to the area average.
      if (width % 2 != 0 || outWidth % 2 != 0 || (outWidth >= width && outHeight >= height)) return {};
      imaging::VideoScalerYUY2(imaging::kScalerLimits4096, nullptr, frame.data(), out.data(), width, height, outWidth,
                               outHeight, 0);
      return out;
  }
  return {};
}

// Source pixel (x, y) at output row x, column y; both pixels of a source macropixel take its U on even source rows
// and its V on odd ones.
std::vector<uint8_t> Transposed(const std::vector<uint8_t>& source, int32_t width, int32_t height) {
  std::vector<uint8_t> out(source.size());
  const size_t outRowBytes = 2 * static_cast<size_t>(height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t m = 0; m < width / 2; ++m) {
      const uint8_t* macropixel = &source[(static_cast<size_t>(y) * width + 2 * m) * 2];
      const uint8_t chroma = y % 2 == 0 ? macropixel[1] : macropixel[3];
      for (int32_t half = 0; half < 2; ++half) {
        uint8_t* pixel = &out[(2 * m + half) * outRowBytes + 2 * y];
        pixel[0] = macropixel[2 * half];
        pixel[1] = chroma;
      }
    }
  }
  return out;
}

}  // namespace

uint32_t FramePipeline::OutputBytes() const {
  return kind == OutputKind::kNv12 ? RowBytes(*this) * OutputHeight() * 3 / 2 : RowBytes(*this) * OutputHeight();
}

namespace {

// The reference fill's picture with the scaler of `limits`.
std::vector<uint8_t> ReferenceFillOutput(const FramePipeline& p, unsigned channel, uint32_t frame,
                                         const imaging::ScalerLimits& limits) {
  const int32_t inWidth = static_cast<int32_t>(p.inputWidth);
  const int32_t inHeight = static_cast<int32_t>(p.InputFrameHeight());
  const int32_t outHeight = static_cast<int32_t>(p.OutputHeight());

  std::vector<uint8_t> decoded(2 * static_cast<size_t>(inWidth) * inHeight);
  imaging::SetDeInterlace(RenderedInput(p, channel, frame).data(), decoded.data(), inWidth, inHeight, p.interlaced, 0);

  AdjustPicture(p, decoded.data(), inWidth, inHeight);

  std::vector<uint8_t> yuy2 = std::move(decoded);
  if (p.rotated) {
    std::vector<uint8_t> landscape(2 * static_cast<size_t>(kLandscapeWidth) * kLandscapeHeight);
    imaging::VideoScalerYUY2(limits, nullptr, yuy2.data(), landscape.data(), inWidth, inHeight, kLandscapeWidth,
                             kLandscapeHeight, 0);
    yuy2.assign(landscape.size(), 0);
    imaging::TransposeYUY2(landscape.data(), yuy2.data(), kLandscapeWidth, kLandscapeHeight, 0);
  } else if (inWidth != p.width || inHeight != outHeight) {
    std::vector<uint8_t> scaled(2 * static_cast<size_t>(p.width) * outHeight);
    imaging::VideoScalerYUY2(limits, nullptr, yuy2.data(), scaled.data(), inWidth, inHeight, p.width, outHeight, 0);
    yuy2 = std::move(scaled);
  }
  return InOutputFormat(p, std::move(yuy2));
}

}  // namespace

std::vector<uint8_t> ExpectedOutput(const FramePipeline& p, unsigned channel, uint32_t frame) {
  return ReferenceFillOutput(p, channel, frame, imaging::kScalerLimits1920);
}

std::vector<uint8_t> ExpectedFamily8Output(const FramePipeline& p, unsigned channel, uint32_t frame) {
  constexpr imaging::ScalerLimits kNoAreaPath{0, 0, false, true};
  std::vector<uint8_t> output = ReferenceFillOutput(p, channel, frame, kNoAreaPath);
  if (p.kind == OutputKind::kRgb32)
    for (size_t i = 3; i < output.size(); i += 4) output[i] = 0;
  return output;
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

std::vector<uint8_t> ExpectedFamily6Output(const FramePipeline& p, uint32_t transport, Family6Scaling scaling,
                                           const uint8_t* captured, int32_t pitch) {
  const int32_t inWidth = static_cast<int32_t>(p.inputWidth);
  const int32_t inHeight = static_cast<int32_t>(p.InputFrameHeight());
  const int32_t outHeight = static_cast<int32_t>(p.OutputHeight());

  std::vector<uint8_t> yuy2 = Family6Decoded(p, transport, captured);
  if (p.rotated) {
    // The landscape frame of the output's swapped size, turned a quarter.
    yuy2 = Family6Scaled(std::move(yuy2), inWidth, inHeight, outHeight, p.width, scaling);
    if (yuy2.empty()) return {};
    yuy2 = Transposed(yuy2, outHeight, p.width);
  } else {
    yuy2 = Family6Scaled(std::move(yuy2), inWidth, inHeight, p.width, outHeight, scaling);
    if (yuy2.empty()) return {};
  }
  AdjustPicture(p, yuy2.data(), p.width, outHeight);

  const size_t rowBytes = pitch > 0 ? static_cast<size_t>(pitch) : RowBytes(p);
  std::vector<uint8_t> output(p.kind == OutputKind::kNv12 ? rowBytes * outHeight * 3 / 2 : rowBytes * outHeight);
  if (p.kind == OutputKind::kNv12) {
    imaging::VideoConvertYUY2ToNV12(yuy2.data(), output.data(), p.width, outHeight, static_cast<int32_t>(rowBytes));
  } else if (IsRgb(p.kind)) {
    imaging::VideoConvertYUY2ToRGB(p.kind == OutputKind::kRgb32 ? 32 : 24, p.height > 0, yuy2.data(), output.data(),
                                   p.width, outHeight, static_cast<int32_t>(rowBytes));
  } else {
    const size_t pictureBytes = 2 * static_cast<size_t>(p.width);
    for (int32_t r = 0; r < outHeight; ++r) {
      uint8_t* row = &output[r * rowBytes];
      std::memcpy(row, &yuy2[r * pictureBytes], pictureBytes);
      for (size_t b = pictureBytes; b < rowBytes; ++b) row[b] = b % 2 == 0 ? 16 : 128;
    }
  }
  return output;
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

std::vector<uint8_t> ExpectedFamily6Output(const FramePipeline& p, unsigned channel, uint32_t frame) {
  const bool sameSize = p.inputWidth == static_cast<uint32_t>(p.width) && p.InputFrameHeight() == p.OutputHeight();
  return ExpectedFamily6Output(p, 0, sameSize ? Family6Scaling::kNone : Family6Scaling::kArea,
                               RenderedInput(p, channel, frame).data(), 0);
}

std::vector<uint8_t> ExpectedFamily7Output(const FramePipeline& p, unsigned channel, uint32_t frame) {
  struct FixedConversion {
    uint32_t inWidth, inHeight, outWidth, outHeight;
    void (*routine)(const uint8_t*, uint8_t*);
  };
  static constexpr FixedConversion kConversions[] = {
      {1920, 1080, 1280, 720, imaging::Scale1080pTo720p},
      {1920, 1080, 800, 600, imaging::Scale1080pTo800x600},
      {1280, 720, 1920, 1080, imaging::Scale720pTo1080p},
      {1280, 720, 800, 600, imaging::Crop720pTo800x600},
  };
  if (p.interlaced || p.kind != OutputKind::kYuy2) return {};
  std::vector<uint8_t> input = RenderedInput(p, channel, frame);
  const uint32_t outWidth = static_cast<uint32_t>(p.width), outHeight = p.OutputHeight();
  if (p.inputWidth == outWidth && p.inputLines == outHeight) return input;
  for (const FixedConversion& c : kConversions) {
    if (c.inWidth != p.inputWidth || c.inHeight != p.inputLines || c.outWidth != outWidth || c.outHeight != outHeight)
      continue;
    std::vector<uint8_t> output(2 * static_cast<size_t>(outWidth) * outHeight);
    c.routine(input.data(), output.data());
    return output;
  }
  return {};
}

}  // namespace video_test
