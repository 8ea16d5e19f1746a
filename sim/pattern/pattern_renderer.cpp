// Cached frames of the test picture in a capture layout.
#include "sim/pattern/pattern_renderer.h"

#include <algorithm>
#include <cstring>

#include "sim/pattern/test_picture.h"

namespace sim::pattern {

void PatternRenderer::Configure(unsigned channel, Layout layout, uint32_t width, uint32_t lines, uint64_t bytes) {
  const Setup wanted{channel, layout, width, lines, bytes};
  if (setup_ == wanted) return;
  setup_ = wanted;
  renderedFrame_.reset();
  black_.clear();
  barsRow_.resize(2 * static_cast<size_t>(width));
  BarsRowYuy2(channel, width, barsRow_.data());
  packed_.resize(std::max<size_t>(2 * static_cast<size_t>(width), 1));
  frame_.assign(bytes, kBlack.y);  // bytes past the last line, if any, read as black luma
  FillAllLines(frame_, barsRow_);
  changingRows_.clear();
  for (uint32_t y = 0; y < lines; ++y)
    if (RowChangesWithFrame(width, lines, y)) changingRows_.push_back(y);
}

void PatternRenderer::PutLine(std::vector<uint8_t>& frame, uint32_t y, const uint8_t* packedLine) const {
  const uint64_t offset = LineOffset(setup_->layout, setup_->width, y);
  if (offset >= frame.size()) return;
  const uint64_t bytes = std::min<uint64_t>(LineBytes(setup_->layout, setup_->width, y), frame.size() - offset);
  std::memcpy(frame.data() + offset, packedLine, bytes);
}

void PatternRenderer::FillAllLines(std::vector<uint8_t>& frame, const std::vector<uint8_t>& yuy2Row) {
  // A line's packing depends on y only through y mod 4, so four packed lines serve the whole frame.
  std::array<std::vector<uint8_t>, 4> lines;
  for (uint32_t phase = 0; phase < 4; ++phase) {
    lines[phase].resize(packed_.size());
    PackLine(setup_->layout, yuy2Row.data(), setup_->width, phase, lines[phase].data());
  }
  for (uint32_t y = 0; y < setup_->lines; ++y) {
    if (LineOffset(setup_->layout, setup_->width, y) >= frame.size()) break;
    PutLine(frame, y, lines[y % 4].data());
  }
}

void PatternRenderer::PaintSpan(uint32_t x0, uint32_t x1, uint8_t y, uint8_t u, uint8_t v) {
  const uint32_t width = setup_->width;
  for (uint32_t x = x0; x < std::min(x1, width); ++x) {
    row_[2 * static_cast<size_t>(x)] = y;
    if (x % 2 != 0) continue;
    row_[2 * static_cast<size_t>(x) + 1] = u;
    if (x + 1 < width) row_[2 * static_cast<size_t>(x) + 3] = v;
  }
}

const uint8_t* PatternRenderer::Render(uint32_t frame) {
  if (renderedFrame_ == frame) return frame_.data();
  const Setup& s = *setup_;
  const Rect block = BlockRect(frame, s.width, s.lines);
  for (uint32_t y : changingRows_) {
    if (LineOffset(s.layout, s.width, y) >= frame_.size()) break;
    row_ = barsRow_;
    if (y >= block.y && y < block.y + block.height)
      PaintSpan(block.x, block.x + block.width, kBlockColour.y, kBlockColour.u, kBlockColour.v);
    for (uint32_t cell = 0; y < kStampCell && cell < kStampCells; ++cell) {
      const Yuv c = StampBit(s.channel, frame, cell) ? kStampOne : kStampZero;
      PaintSpan(cell * kStampCell, (cell + 1) * kStampCell, c.y, c.u, c.v);
    }
    PackLine(s.layout, row_.data(), s.width, y, packed_.data());
    PutLine(frame_, y, packed_.data());
  }
  renderedFrame_ = frame;
  return frame_.data();
}

const uint8_t* PatternRenderer::RenderBlack() {
  if (black_.size() != frame_.size()) {
    black_.assign(frame_.size(), kBlack.y);
    std::vector<uint8_t> blackRow(barsRow_.size());
    for (size_t i = 0; i < blackRow.size(); ++i) blackRow[i] = i % 2 == 0 ? kBlack.y : kBlack.u;
    FillAllLines(black_, blackRow);
  }
  return black_.data();
}

}  // namespace sim::pattern
