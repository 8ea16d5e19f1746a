// Telling message frames from pictures, and reading the pictures' stamps.
#include "tools/capture/frame_classifier.h"

#include <cstring>
#include <vector>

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

std::optional<uint32_t> ReadStamp(const FrameLayout& layout, const uint8_t* frame, unsigned channel) {
  using namespace sim::pattern;
  constexpr uint32_t kBandWidth = kStampCells * kStampCell;
  if (layout.width < kBandWidth || layout.height < kStampCell) return std::nullopt;
  // The stamp's rows as YUY2 luma (the decoder reads luma only), whatever the frame's format.
  std::vector<uint8_t> band(size_t{kBandWidth} * 2 * kStampCell, 128);
  for (uint32_t y = 0; y < kStampCell; ++y)
    for (uint32_t x = 0; x < kBandWidth; ++x) band[(size_t{y} * kBandWidth + x) * 2] = LumaAt(layout, frame, x, y);
  const std::optional<Stamp> stamp = DecodeStamp(band.data(), kBandWidth, kStampCell, size_t{kBandWidth} * 2);
  if (!stamp || stamp->channel != channel) return std::nullopt;
  return stamp->frame;
}

}  // namespace

FrameClass ClassifyFrame(const FrameLayout& layout, const uint8_t* frame, std::optional<unsigned> stampChannel) {
  FrameClass result;
  result.message = MostlyBlack(layout, frame);
  if (!result.message && stampChannel) result.stamp = ReadStamp(layout, frame, *stampChannel);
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
