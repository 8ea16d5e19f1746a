// REG_VIDEO_PART_STATUS ch as the boards that write a frame in two parts latch it: bit 0 set for a frame's first
// part, bits 1-16 the frame's sequence number, the same for both parts of one frame.
#pragma once

#include <cstdint>

#include "sim/register_map.h"

namespace sim::reg {

inline constexpr unsigned kPartSequenceShift = 1;
inline constexpr uint32_t kPartSequenceMask = 0xFFFF;
constexpr uint32_t PartStatus(bool firstPart, uint32_t sequence) {
  return (sequence & kPartSequenceMask) << kPartSequenceShift | (firstPart ? kPartFirst : 0);
}

}  // namespace sim::reg
