// The family-6 row of the board registry.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/board_catalog.h"

namespace sim::family6 {

std::unique_ptr<CaptureBoard> MakeBoard6(uint16_t deviceId, const BoardSetup& setup);
BoardShape ShapeOfBoard6(uint16_t deviceId);

}  // namespace sim::family6
