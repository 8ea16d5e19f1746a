// The family-8 row of the board registry.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/board_catalog.h"

namespace sim::family8 {

std::unique_ptr<CaptureBoard> MakeBoard8(uint16_t deviceId, const BoardSetup& setup);
BoardShape ShapeOfBoard8(uint16_t deviceId);

}  // namespace sim::family8
