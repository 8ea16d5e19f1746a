// The cached renderer against the per-pixel picture, and the sentinel word never forming where a driver looks for it.
#include "sim/pattern/pattern_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "sim/pattern/packed_layouts.h"
#include "sim/pattern/test_picture.h"

namespace {

using sim::pattern::Layout;
using sim::pattern::PatternRenderer;

constexpr Layout kLayouts[] = {Layout::kYuy2, Layout::kPacked12, Layout::kPacked10Cycles};

// The frame built line by line from the per-pixel picture: the reference the renderer must match byte for byte.
std::vector<uint8_t> ReferenceFrame(unsigned channel, uint32_t frame, Layout layout, uint32_t width, uint32_t lines) {
  std::vector<uint8_t> out(sim::pattern::FrameBytes(layout, width, lines), sim::pattern::kBlack.y);
  std::vector<uint8_t> row(2 * width), packed(2 * width + 1);
  for (uint32_t y = 0; y < lines; ++y) {
    const uint64_t offset = sim::pattern::LineOffset(layout, width, y);
    if (offset >= out.size()) break;
    sim::pattern::PatternRowYuy2(channel, frame, width, lines, y, row.data());
    sim::pattern::PackLine(layout, row.data(), width, y, packed.data());
    const uint64_t bytes = std::min<uint64_t>(sim::pattern::LineBytes(layout, width, y), out.size() - offset);
    std::memcpy(out.data() + offset, packed.data(), bytes);
  }
  return out;
}

std::vector<uint8_t> Rendered(PatternRenderer& renderer, uint32_t frame) {
  const uint8_t* data = renderer.Render(frame);
  return std::vector<uint8_t>(data, data + renderer.Bytes());
}

TEST(PatternRenderer, MatchesThePictureByteForByteInEveryLayout) {
  struct Geometry {
    uint32_t width, lines;
  } geometries[] = {{720, 240}, {336, 100}, {100, 30}, {30, 6}};
  for (Layout layout : kLayouts) {
    for (const Geometry& g : geometries) {
      PatternRenderer renderer;
      renderer.Configure(2, layout, g.width, g.lines, sim::pattern::FrameBytes(layout, g.width, g.lines));
      for (uint32_t frame : {0u, 1u, 2u, 41u, 0xFFFFFFFFu}) {
        ASSERT_EQ(Rendered(renderer, frame), ReferenceFrame(2, frame, layout, g.width, g.lines))
            << "layout " << static_cast<int>(layout) << " " << g.width << "x" << g.lines << " frame " << frame;
      }
    }
  }
}

TEST(PatternRenderer, FollowsEachChangeOfGeometryAndKeepsAPrefixWhenCapped) {
  PatternRenderer renderer;
  renderer.Configure(0, Layout::kYuy2, 720, 240, 345600);
  Rendered(renderer, 7);
  renderer.Configure(0, Layout::kPacked10Cycles, 352, 288, sim::pattern::FrameBytes(Layout::kPacked10Cycles, 352, 288));
  EXPECT_EQ(Rendered(renderer, 7), ReferenceFrame(0, 7, Layout::kPacked10Cycles, 352, 288));
  renderer.Configure(1, Layout::kYuy2, 720, 240, 345600);
  EXPECT_EQ(Rendered(renderer, 7), ReferenceFrame(1, 7, Layout::kYuy2, 720, 240));

  // A frame larger than the engine delivers: only its first bytes, as they would be.
  renderer.Configure(1, Layout::kYuy2, 720, 240, 100000);
  const std::vector<uint8_t> full = ReferenceFrame(1, 9, Layout::kYuy2, 720, 240);
  EXPECT_EQ(Rendered(renderer, 9), std::vector<uint8_t>(full.begin(), full.begin() + 100000));
}

TEST(PatternRenderer, BlackFramesAreBlackInEveryLayout) {
  for (Layout layout : kLayouts) {
    PatternRenderer renderer;
    renderer.Configure(0, layout, 64, 8, sim::pattern::FrameBytes(layout, 64, 8));
    const uint8_t* black = renderer.RenderBlack();
    const std::vector<uint8_t> expected = [&] {
      std::vector<uint8_t> row(128), frame(sim::pattern::FrameBytes(layout, 64, 8)), packed(128);
      for (size_t i = 0; i < row.size(); ++i) row[i] = i % 2 == 0 ? 16 : 128;
      for (uint32_t y = 0; y < 8; ++y) {
        sim::pattern::PackLine(layout, row.data(), 64, y, packed.data());
        std::memcpy(&frame[sim::pattern::LineOffset(layout, 64, y)], packed.data(),
                    sim::pattern::LineBytes(layout, 64, y));
      }
      return frame;
    }();
    EXPECT_EQ(std::vector<uint8_t>(black, black + renderer.Bytes()), expected) << static_cast<int>(layout);
  }
}

// The word a capture driver writes into each frame part it consumed, and where it looks for it again: one line
// (2w bytes, or 1.5w for the 12-bit transport) plus the part's length modulo a line into each part. The split is
// half the frame rounded down to 2048 bytes.
constexpr uint32_t kSentinel = 0x55AAAA55;

TEST(PatternRenderer, NeverFormsTheSentinelWhereTheDriverLooksForIt) {
  struct Size {
    uint32_t width, lines;
  } sizes[] = {{1920, 1080}, {1920, 1200}, {1280, 720}, {720, 480}, {640, 480}, {1920, 540}, {720, 288}, {720, 240}};
  for (Layout layout : kLayouts) {
    const bool twelveBit = layout == Layout::kPacked12;
    for (const Size& size : sizes) {
      PatternRenderer renderer;
      const uint64_t frameBytes = sim::pattern::FrameBytes(layout, size.width, size.lines);
      renderer.Configure(1, layout, size.width, size.lines, frameBytes);
      const uint64_t n = static_cast<uint64_t>(size.width) * size.lines;
      const uint64_t first = layout == Layout::kYuy2 ? n / 2048 * 2048
                             : twelveBit             ? 12 * n / 32768 * 2048
                                                     : 5 * n / 16384 * 2048;
      const uint64_t line = twelveBit ? 12 * size.width / 8 : 2 * size.width;
      const uint64_t positions[] = {line + first % line, first + line + (frameBytes - first) % line};
      for (uint32_t frame : {0u, 1u, 60u, 116u, 0xFFFFu}) {
        const uint8_t* data = renderer.Render(frame);
        for (uint64_t pos : positions) {
          uint32_t word;
          std::memcpy(&word, data + pos, 4);
          EXPECT_NE(word, kSentinel) << size.width << "x" << size.lines << " frame " << frame << " at " << pos;
        }
        EXPECT_EQ(std::find(data, data + frameBytes, 0x55), data + frameBytes)
            << "a byte 0x55 in " << size.width << "x" << size.lines << " layout " << static_cast<int>(layout);
      }
    }
  }
}

}  // namespace
