// Register offsets and bits of the family-3 board as the simulated board decodes them (the driver keeps its own copy):
// the shared map and family 3's differences.
#pragma once

#include <cstdint>

#include "sim/register_map.h"
#include "sim/two_part_status.h"

namespace sim::family3::reg {

using namespace sim::reg;

// REG_HW_VERSION bits 24-25: the board index.
inline constexpr uint32_t kBoardIndexMask = 0x3;

// The largest frame the engine delivers (1024 x 768 in YUY2) when REG_FRAME_CAPACITY was not written; in units of
// 16 bytes, like that register and REG_PART_LENGTH.
inline constexpr uint32_t kLargestFrameUnits = 1024 * 768 * 2 / kLengthUnit;

}  // namespace sim::family3::reg
