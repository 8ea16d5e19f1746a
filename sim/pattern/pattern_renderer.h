// Frames of the test picture in a capture layout, cached per geometry so a frame rewrites only its moving rows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/pattern/packed_layouts.h"

namespace sim::pattern {

class PatternRenderer {
 public:
  // The channel, layout and geometry of the frames to come, and how many leading bytes of each frame are wanted
  // (a board may deliver less than a whole frame). Rebuilds the cached frame only when one of them changed.
  void Configure(unsigned channel, Layout layout, uint32_t width, uint32_t lines, uint64_t bytes);

  // Frame `frame` of the picture, or a black frame, Bytes() long; valid until the next call.
  const uint8_t* Render(uint32_t frame);
  const uint8_t* RenderBlack();
  uint64_t Bytes() const { return frame_.size(); }

 private:
  struct Setup {
    unsigned channel;
    Layout layout;
    uint32_t width, lines;
    uint64_t bytes;
    bool operator==(const Setup&) const = default;
  };

  // Writes line y, packed from `yuy2Row`, into `frame` as far as the frame reaches.
  void PutLine(std::vector<uint8_t>& frame, uint32_t y, const uint8_t* packedLine) const;
  void FillAllLines(std::vector<uint8_t>& frame, const std::vector<uint8_t>& yuy2Row);
  void PaintSpan(uint32_t x0, uint32_t x1, uint8_t y, uint8_t u, uint8_t v);

  std::optional<Setup> setup_;
  std::vector<uint8_t> frame_;
  std::vector<uint8_t> black_;          // built on first use
  std::optional<uint32_t> renderedFrame_;
  std::vector<uint8_t> barsRow_;        // YUY2 row of the bars alone
  std::vector<uint8_t> row_;            // YUY2 row being painted
  std::vector<uint8_t> packed_;         // one packed line
  std::vector<uint32_t> changingRows_;  // rows that differ from frame to frame
};

}  // namespace sim::pattern
