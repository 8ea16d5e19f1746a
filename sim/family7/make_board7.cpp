// Family-7 boards from a device ID and a setup.
#include "sim/family7/make_board7.h"

#include "sim/family7/board7.h"
#include "sim/make_register_board.h"

namespace sim::family7 {

std::unique_ptr<CaptureBoard> MakeBoard7(uint16_t deviceId, const BoardSetup& setup) {
  return MakeBoardOf<Board7, BoardConfig>(deviceId, setup);
}

BoardShape ShapeOfBoard7(uint16_t /*deviceId*/) { return BoardShape{7, kVideoInputs, 0}; }

}  // namespace sim::family7
