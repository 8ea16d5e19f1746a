// The family-9 row of the board registry.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/board_catalog.h"

namespace sim::family9 {

std::unique_ptr<CaptureBoard> MakeBoard9(uint16_t deviceId, const BoardSetup& setup);
BoardShape ShapeOfBoard9(uint16_t deviceId);

}  // namespace sim::family9
