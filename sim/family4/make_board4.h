// The family-4 row of the board registry.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/board_catalog.h"

namespace sim::family4 {

std::unique_ptr<CaptureBoard> MakeBoard4(uint16_t deviceId, const BoardSetup& setup);
BoardShape ShapeOfBoard4(uint16_t deviceId);

}  // namespace sim::family4
