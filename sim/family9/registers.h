// Register offsets and sizes of the family-9 board as the simulated board decodes them (the driver keeps its own
// copy): the shared map at four channels and family 9's differences.
#pragma once

#include <cstdint>

#include "sim/register_map.h"
#include "sim/two_part_status.h"

namespace sim::family9::reg {

using namespace sim::reg;

// REG_HW_VERSION bits 24-25: the board index.
inline constexpr uint32_t kBoardIndexMask = 0x3;

// The family's driver gives channel k the 0x400000-byte block k, its last 40,960 bytes reserved for audio (the board
// has no audio engine, so nothing is written there); a frame's two parts lie one behind the other at the block's
// start. The board writes where REG_VIDEO_DMA_ADDR ch points.
inline constexpr uint32_t kBlockBytes = 0x400000;
inline constexpr uint32_t kAudioAreaBytes = 40960;

// The largest frame the engine delivers: all the block holds in front of its audio area, 4,153,344 bytes, in units
// of 16 bytes like REG_PART_LENGTH. The inputs go up to 1920 x 1200 progressive, whose 4,608,000 bytes of YUY2 do not
// fit: such a frame is cut after 1081 whole lines and 2,304 bytes (1,152 pixels) of the next. The packed transports'
// 1920 x 1200 frames fit whole (3,456,000 and 2,880,000 bytes). A written REG_FRAME_CAPACITY takes its place, as on
// every two-part board; the family's driver has no use for it.
inline constexpr uint32_t kLargestFrameUnits = (kBlockBytes - kAudioAreaBytes) / kLengthUnit;
static_assert((kBlockBytes - kAudioAreaBytes) % kLengthUnit == 0);
static_assert(uint64_t{kLargestFrameUnits} * kLengthUnit < 1920 * 1200 * 2);

}  // namespace sim::family9::reg
