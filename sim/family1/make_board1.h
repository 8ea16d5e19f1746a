// The family-1 row of the board registry.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/board_catalog.h"

namespace sim::family1 {

std::unique_ptr<CaptureBoard> MakeBoard1(uint16_t deviceId, const BoardSetup& setup);
BoardShape ShapeOfBoard1(uint16_t deviceId);

}  // namespace sim::family1
