// Register offsets and bits of the family-5 board as the simulated board decodes them (the driver keeps its own copy):
// the shared map and family 5's differences.
#pragma once

#include <cstdint>

#include "sim/register_map.h"
#include "sim/two_part_status.h"

namespace sim::family5::reg {

using namespace sim::reg;

// REG_HW_VERSION bits 24-25: the board index.
inline constexpr uint32_t kBoardIndexMask = 0x3;

// A channel's DMA block is 0xD00000 bytes, its last 40,960 the channel's audio area; a frame's two parts lie one
// behind the other in front of it.
inline constexpr uint32_t kBlockBytes = 0xD00000;
inline constexpr uint32_t kAudioAreaBytes = 40960;

// The largest frame the engine delivers when REG_FRAME_CAPACITY was not written: what a block holds in front of its
// audio area (13,590,528 bytes), in units of 16 bytes like that register and REG_PART_LENGTH.
inline constexpr uint32_t kLargestFrameUnits = (kBlockBytes - kAudioAreaBytes) / kLengthUnit;

}  // namespace sim::family5::reg
