// Register offsets and sizes of the family-8 board as the simulated board decodes them (the driver keeps its own
// copy): the shared map at eight channels and family 8's differences.
#pragma once

#include <cstdint>

#include "sim/register_map.h"
#include "sim/two_part_status.h"

namespace sim::family8::reg {

using namespace sim::reg;

// REG_HW_VERSION bits 24-25: the board index.
inline constexpr uint32_t kBoardIndexMask = 0x3;

// The family's driver lays channels 2k and 2k + 1 into one 0x800000-byte buffer reached through window k: channel
// 2k's area is the buffer's first 0x400000 bytes and channel 2k + 1's the second, a frame's two parts one behind the
// other at the area's start. The board knows nothing of pairs: it writes where REG_VIDEO_DMA_ADDR ch points.
inline constexpr uint32_t kAreaBytes = 0x400000;

// The largest frame the engine delivers: 1920 x 1080 in YUY2 (4,147,200 bytes), in units of 16 bytes like
// REG_PART_LENGTH. It fits in a channel's area. A written REG_FRAME_CAPACITY takes its place, as on every two-part
// board; the family's driver has no use for it.
inline constexpr uint32_t kLargestFrameUnits = 1920 * 1080 * 2 / kLengthUnit;
static_assert(uint64_t{kLargestFrameUnits} * kLengthUnit <= kAreaBytes);

}  // namespace sim::family8::reg
