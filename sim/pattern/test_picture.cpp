// The test picture of the simulated inputs.
#include "sim/pattern/test_picture.h"

#include <algorithm>

namespace sim::pattern {
namespace {

bool InStamp(uint32_t x, uint32_t y) { return y < kStampCell && x < kStampCells * kStampCell; }

// Lays out a row in YUY2 from the colour of each pixel.
template <typename PixelAt>
void RowYuy2(uint32_t width, PixelAt pixelAt, uint8_t* out) {
  for (uint32_t x = 0; x < width; x += 2) {
    const Yuv first = pixelAt(x);
    uint8_t* pair = out + 2 * static_cast<size_t>(x);
    pair[0] = first.y;
    pair[1] = first.u;
    if (x + 1 < width) {
      pair[2] = pixelAt(x + 1).y;
      pair[3] = first.v;
    }
  }
}

}  // namespace

bool StampBit(unsigned channel, uint32_t frame, uint32_t cell) {
  return cell < kStampFrameBits ? ((frame >> cell) & 1) != 0 : ((channel >> (cell - kStampFrameBits)) & 1) != 0;
}

Rect BlockRect(uint32_t frame, uint32_t width, uint32_t height) {
  const uint32_t w = std::min(kBlockSize, width);
  const uint32_t h = std::min(kBlockSize, height);
  const uint32_t positions = (width - w) / kBlockStep + 1;
  return Rect{kBlockStep * (frame % positions), ((height - h) / 2) & ~3u, w, h};
}

Yuv BarColour(unsigned channel, uint32_t width, uint32_t x) { return kBars[(x * 8 / width + channel) % 8]; }

Yuv PatternPixel(unsigned channel, uint32_t frame, uint32_t width, uint32_t height, uint32_t x, uint32_t y) {
  if (InStamp(x, y)) return StampBit(channel, frame, x / kStampCell) ? kStampOne : kStampZero;
  const Rect block = BlockRect(frame, width, height);
  if (x >= block.x && x < block.x + block.width && y >= block.y && y < block.y + block.height) return kBlockColour;
  return BarColour(channel, width, x);
}

void PatternRowYuy2(unsigned channel, uint32_t frame, uint32_t width, uint32_t height, uint32_t y, uint8_t* out) {
  RowYuy2(width, [&](uint32_t x) { return PatternPixel(channel, frame, width, height, x, y); }, out);
}

void BarsRowYuy2(unsigned channel, uint32_t width, uint8_t* out) {
  RowYuy2(width, [&](uint32_t x) { return BarColour(channel, width, x); }, out);
}

bool RowChangesWithFrame(uint32_t width, uint32_t height, uint32_t y) {
  const Rect band = BlockRect(0, width, height);
  return y < kStampCell || (y >= band.y && y < band.y + band.height);
}

std::optional<Stamp> DecodeStamp(const uint8_t* yuy2, uint32_t width, uint32_t height, size_t pitch) {
  if (width < kStampCells * kStampCell || height < kStampCell) return std::nullopt;
  const uint8_t* row = yuy2 + pitch * (kStampCell / 2);
  auto bit = [row](uint32_t cell) -> uint32_t { return row[2 * (cell * kStampCell + kStampCell / 2)] >= 128 ? 1 : 0; };
  Stamp stamp{0, 0};
  for (uint32_t cell = 0; cell < kStampFrameBits; ++cell) stamp.frame |= bit(cell) << cell;
  for (uint32_t j = 0; j < kStampChannelBits; ++j) stamp.channel |= bit(kStampFrameBits + j) << j;
  return stamp;
}

}  // namespace sim::pattern
