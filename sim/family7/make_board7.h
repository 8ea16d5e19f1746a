// The family-7 row of the board registry.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/board_catalog.h"

namespace sim::family7 {

std::unique_ptr<CaptureBoard> MakeBoard7(uint16_t deviceId, const BoardSetup& setup);
BoardShape ShapeOfBoard7(uint16_t deviceId);

}  // namespace sim::family7
