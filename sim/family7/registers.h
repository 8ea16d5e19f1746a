// Register offsets and sizes of the family-7 board as the simulated board decodes them (the driver keeps its own
// copy): the shared map at eight channels and family 7's differences.
#pragma once

#include <cstdint>

#include "sim/register_map.h"
#include "sim/two_part_status.h"

namespace sim::family7::reg {

using namespace sim::reg;

// REG_HW_VERSION bits 24-25: the board index.
inline constexpr uint32_t kBoardIndexMask = 0x3;

// The largest frame the engine delivers: 1920 x 1080 in YUY2 (4,147,200 bytes), in units of 16 bytes like
// REG_PART_LENGTH. The family's driver never writes REG_FRAME_CAPACITY.
inline constexpr uint32_t kLargestFrameUnits = 1920 * 1080 * 2 / kLengthUnit;

}  // namespace sim::family7::reg
