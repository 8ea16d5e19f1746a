// Family-8 boards from a device ID and a setup.
#include "sim/family8/make_board8.h"

#include "sim/family8/board8.h"
#include "sim/make_register_board.h"

namespace sim::family8 {

std::unique_ptr<CaptureBoard> MakeBoard8(uint16_t deviceId, const BoardSetup& setup) {
  return MakeBoardOf<Board8, BoardConfig>(deviceId, setup);
}

BoardShape ShapeOfBoard8(uint16_t /*deviceId*/) { return BoardShape{8, kVideoInputs, 0}; }

}  // namespace sim::family8
