// Register offsets and bits of the family-4 board as the simulated board decodes them (the driver keeps its own copy):
// the shared map and family 4's differences.
#pragma once

#include <cstdint>

#include "sim/register_map.h"
#include "sim/two_part_status.h"

namespace sim::family4::reg {

using namespace sim::reg;

// REG_HW_VERSION bits 24-25: the board index.
inline constexpr uint32_t kBoardIndexMask = 0x3;

// Part j (0 the first, 1 the rest) of channel ch's frames goes to the start of the block at REG_VIDEO_DMA_ADDR
// 2ch + j; the first part is REG_PART_LENGTH 2ch long.
constexpr unsigned PartBlock(unsigned ch, unsigned part) { return 2 * ch + part; }

// A block is 0x900000 bytes, its last 20,480 an audio area.
inline constexpr uint32_t kBlockBytes = 0x900000;
inline constexpr uint32_t kAudioAreaBytes = 20480;

// The most one part delivers when REG_FRAME_CAPACITY was not written: what a block holds in front of its audio area
// (9,416,704 bytes), in units of 16 bytes like that register and REG_PART_LENGTH.
inline constexpr uint32_t kLargestPartUnits = (kBlockBytes - kAudioAreaBytes) / kLengthUnit;

}  // namespace sim::family4::reg
