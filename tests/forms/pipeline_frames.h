// What the frame-fill tests of the video forms feed a pin with: a pin connection of a pipeline's output format, and
// a captured frame of random bytes that every output path must carry faithfully.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/common/ks_guids.h"
#include "tests/forms/filter_rig.h"
#include "tests/video/expected_output.h"

namespace form_rig {

// `bytes` of a fixed pseudo-random sequence for `seed`.
inline std::vector<uint8_t> RandomFrame(size_t bytes, uint32_t seed) {
  std::vector<uint8_t> frame(bytes);
  for (uint8_t& b : frame) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return frame;
}

inline Connection ConnectionOf(const video_test::FramePipeline& p) {
  switch (p.kind) {
    case video_test::OutputKind::kYuy2: return MakeConnection(p.width, p.height, ks_guids::kFourccYuy2, 16);
    case video_test::OutputKind::kNv12: return MakeConnection(p.width, p.height, ks_guids::kFourccNv12, 12);
    case video_test::OutputKind::kRgb32: return MakeConnection(p.width, p.height, 0, 32);
    case video_test::OutputKind::kRgb24: return MakeConnection(p.width, p.height, 0, 24);
  }
  return {};
}

}  // namespace form_rig
