// The family-3 row of the board registry.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/board_catalog.h"

namespace sim::family3 {

std::unique_ptr<CaptureBoard> MakeBoard3(uint16_t deviceId, const BoardSetup& setup);
BoardShape ShapeOfBoard3(uint16_t deviceId);

}  // namespace sim::family3
