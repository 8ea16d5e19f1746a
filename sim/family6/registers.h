// Register offsets and bits of the family-6 board as the simulated board decodes them (the driver keeps its own copy):
// the shared map at eight channels and family 6's differences.
#pragma once

#include <cstdint>

#include "sim/register_map.h"
#include "sim/two_part_status.h"

namespace sim::family6::reg {

using namespace sim::reg;

// REG_HW_VERSION bits 24-25: the board index.
inline constexpr uint32_t kBoardIndexMask = 0x3;

// The family's driver lays channels 2k and 2k + 1 into one buffer reached through window k: channel 2k's area is the
// buffer's first 0x500000 bytes and channel 2k + 1's the second, each area ending in the channel's 0x5000-byte audio
// area, a frame's two parts one behind the other at the area's start. The board knows nothing of pairs: it writes
// where REG_VIDEO_DMA_ADDR ch and REG_AUDIO_DMA_ADDR a point, through whichever window their device address names.
inline constexpr uint32_t kAreaBytes = 0x500000;
inline constexpr uint32_t kAudioAreaBytes = 0x5000;

// The largest frame the engine delivers when REG_FRAME_CAPACITY was not written: 1920 x 1200 in YUY2 (4,608,000
// bytes, the value the family's driver writes there), in units of 16 bytes like that register and REG_PART_LENGTH.
// It fits in front of the area's audio area.
inline constexpr uint32_t kLargestFrameUnits = 1920 * 1200 * 2 / kLengthUnit;
static_assert(uint64_t{kLargestFrameUnits} * kLengthUnit <= kAreaBytes - kAudioAreaBytes);

}  // namespace sim::family6::reg
