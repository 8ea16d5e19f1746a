// Family-5 boards from a device ID and a setup.
#include "sim/family5/make_board5.h"

#include "sim/family5/board5.h"
#include "sim/make_register_board.h"

namespace sim::family5 {

std::unique_ptr<CaptureBoard> MakeBoard5(uint16_t deviceId, const BoardSetup& setup) {
  return MakeBoardOf<Board5, BoardConfig>(deviceId, setup);
}

BoardShape ShapeOfBoard5(uint16_t /*deviceId*/) { return BoardShape{5, kVideoInputs, 0}; }

}  // namespace sim::family5
