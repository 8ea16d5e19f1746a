// The family-2 row of the board registry.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/board_catalog.h"

namespace sim::family2 {

std::unique_ptr<CaptureBoard> MakeBoard2(uint16_t deviceId, const BoardSetup& setup);
BoardShape ShapeOfBoard2(uint16_t deviceId);

}  // namespace sim::family2
