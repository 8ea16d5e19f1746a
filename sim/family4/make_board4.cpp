// Family-4 boards from a device ID and a setup.
#include "sim/family4/make_board4.h"

#include "sim/family4/board4.h"
#include "sim/make_register_board.h"

namespace sim::family4 {

std::unique_ptr<CaptureBoard> MakeBoard4(uint16_t deviceId, const BoardSetup& setup) {
  return MakeBoardOf<Board4, BoardConfig>(deviceId, setup);
}

BoardShape ShapeOfBoard4(uint16_t /*deviceId*/) { return BoardShape{4, kVideoInputs, 0}; }

}  // namespace sim::family4
