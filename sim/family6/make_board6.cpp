// Family-6 boards from a device ID and a setup.
#include "sim/family6/make_board6.h"

#include "sim/family6/board6.h"
#include "sim/make_register_board.h"

namespace sim::family6 {

std::unique_ptr<CaptureBoard> MakeBoard6(uint16_t deviceId, const BoardSetup& setup) {
  return MakeBoardOf<Board6, BoardConfig>(deviceId, setup);
}

BoardShape ShapeOfBoard6(uint16_t /*deviceId*/) { return BoardShape{6, kVideoInputs, 0}; }

}  // namespace sim::family6
