// Telling message frames from pictures, and reading the pictures' stamps.
#include "tools/capture/frame_classifier.h"

#include <cstring>

#include "sim/pattern/test_picture.h"

namespace capture_tool {
namespace {

constexpr uint32_t kSampleStep = 8;
constexpr uint8_t kBlackBelow = 32;

bool MostlyBlack(const FrameLayout& layout, const uint8_t* frame) {
  uint64_t samples = 0;
  uint64_t black = 0;
  for (uint32_t y = kSampleStep / 2; y < layout.height; y += kSampleStep)
    for (uint32_t x = kSampleStep / 2; x < layout.width; x += kSampleStep) {
      ++samples;
      black += LumaAt(layout, frame, x, y) < kBlackBelow ? 1 : 0;
    }
  return samples > 0 && black * 4 >= samples * 3;
}

// Row 1 of a message frame over colour bars is the eight bars, white to black, and nothing else; luma within this
// of the bar's (RGB frames carry it through a conversion each way).
constexpr int kBarTolerance = 4;

bool TopRowIsColourBars(const FrameLayout& layout, const uint8_t* frame) {
  if (layout.width < 8 || layout.height < 2) return false;
  for (uint32_t x = 0; x < layout.width; ++x) {
    const int bar = sim::pattern::kBars[uint64_t{x} * 8 / layout.width].y;
    const int luma = LumaAt(layout, frame, x, 1);
    if (luma < bar - kBarTolerance || luma > bar + kBarTolerance) return false;
  }
  return true;
}

constexpr uint32_t kLeastCellPixels = 3;
constexpr uint8_t kOneFrom = 128;  // a cell whose centre is this bright or brighter is a one

std::optional<uint32_t> ReadStamp(const FrameLayout& layout, const uint8_t* frame, const StampSource& source) {
  using namespace sim::pattern;
  // The pattern stamps cell i over columns 8i .. 8i + 7 of rows 0 .. 7; its centre (8i + 4, 4) lands at that point
  // scaled by the frame's size over the input's. A quarter of a cell either side of the centre must show the same
  // bit: a frame that is not the input's picture scaled whole (cropped, or not scaled at all) fails that test.
  const uint32_t y = static_cast<uint32_t>(uint64_t{kStampCell / 2} * layout.height / source.height);
  const uint32_t quarter = static_cast<uint32_t>(uint64_t{kStampCell / 4} * layout.width / source.width);
  uint32_t frameNumber = 0;
  unsigned channel = 0;
  for (uint32_t cell = 0; cell < kStampCells; ++cell) {
    const uint64_t centre = uint64_t{cell} * kStampCell + kStampCell / 2;
    const auto x = static_cast<uint32_t>(centre * layout.width / source.width);
    if (x < quarter || x + quarter >= layout.width || y >= layout.height) return std::nullopt;
    const bool one = LumaAt(layout, frame, x, y) >= kOneFrom;
    if ((LumaAt(layout, frame, x - quarter, y) >= kOneFrom) != one ||
        (LumaAt(layout, frame, x + quarter, y) >= kOneFrom) != one)
      return std::nullopt;
    if (cell < kStampFrameBits) frameNumber |= static_cast<uint32_t>(one) << cell;
    else channel |= static_cast<unsigned>(one) << (cell - kStampFrameBits);
  }
  if (channel != source.channel) return std::nullopt;
  return frameNumber;
}

}  // namespace

bool StampSurvives(const FrameLayout& layout, const StampSource& source) {
  const uint64_t cell = sim::pattern::kStampCell;
  const uint64_t frameShape = uint64_t{layout.width} * source.height;
  const uint64_t inputShape = uint64_t{source.width} * layout.height;
  const uint64_t apart = frameShape > inputShape ? frameShape - inputShape : inputShape - frameShape;
  return source.width > 0 && source.height > 0 && apart * 100 <= inputShape &&
         cell * layout.width >= kLeastCellPixels * uint64_t{source.width} &&
         cell * layout.height >= kLeastCellPixels * uint64_t{source.height};
}

FrameClass ClassifyFrame(const FrameLayout& layout, const uint8_t* frame, const std::optional<StampSource>& source) {
  FrameClass result;
  result.message = MostlyBlack(layout, frame) || TopRowIsColourBars(layout, frame);
  if (!result.message && source && StampSurvives(layout, *source)) result.stamp = ReadStamp(layout, frame, *source);
  return result;
}

uint64_t FrameHash(const uint8_t* data, size_t size) {
  // FNV-1a over 8-byte words (folding the high half down after each, so that high bits reach the low ones), then the
  // tail bytes.
  constexpr uint64_t kPrime = 0x100000001B3ull;
  uint64_t hash = 0xCBF29CE484222325ull;
  size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    uint64_t word;
    std::memcpy(&word, data + at, 8);
    hash = (hash ^ word) * kPrime;
    hash ^= hash >> 32;
  }
  for (; at < size; ++at) hash = (hash ^ data[at]) * kPrime;
  return hash;
}

}  // namespace capture_tool
