// The family-5 row of the board registry.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/board_catalog.h"

namespace sim::family5 {

std::unique_ptr<CaptureBoard> MakeBoard5(uint16_t deviceId, const BoardSetup& setup);
BoardShape ShapeOfBoard5(uint16_t deviceId);

}  // namespace sim::family5
