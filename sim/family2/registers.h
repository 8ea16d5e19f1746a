// Register offsets and bits of the family-2 board as the simulated board decodes them (the driver keeps its own copy):
// the shared map and family 2's differences.
#pragma once

#include <cstdint>

#include "sim/register_map.h"

namespace sim::family2::reg {

using namespace sim::reg;

// A frame is written in four segments, segment k into the block at REG_VIDEO_DMA_ADDR k from its start. Segments 0
// to 2 are REG_PART_LENGTH 0 to 2 long; segment 3 is the rest of the frame.
inline constexpr unsigned kSegments = 4;

// REG_VIDEO_PART_STATUS (channel 0's): bit 0 set once segments 0 and 1 landed (the first half), clear once segments
// 2 and 3 did (the second half); no sequence bits.
inline constexpr unsigned kFirstHalfSegment = 1;

// REG_HW_VERSION bits 24-27: the board index.
inline constexpr uint32_t kBoardIndexMask = 0xF;

}  // namespace sim::family2::reg
