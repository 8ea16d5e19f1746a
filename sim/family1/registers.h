// Register offsets and bits of the family-1 board as the simulated board decodes them (the driver keeps its own copy):
// the shared map and family 1's own bits.
#pragma once

#include <cstdint>

#include "sim/register_map.h"
#include "sim/two_part_status.h"

namespace sim::family1::reg {

using namespace sim::reg;

// REG_LINK_CONFIG: bit 16 (read only) the board chooses the transport; bit 7 written on a 2.5 GT/s link.
inline constexpr uint32_t kLinkConfigChoosesTransport = 1u << 16;
inline constexpr uint32_t kLinkConfigSlowLink = 1u << 7;
inline constexpr uint32_t kLinkConfigWritable = 0xFF;

// REG_HW_VERSION bits 24-25: the board index.
inline constexpr uint32_t kBoardIndexMask = 0x3;

// The largest frame the engine delivers (1920 x 1200 in YUY2), when REG_FRAME_CAPACITY was not written; in units of
// 16 bytes, like that register and REG_PART_LENGTH.
inline constexpr uint32_t kLargestFrameUnits = 288000;

}  // namespace sim::family1::reg
