// Family-9 boards from a device ID and a setup.
#include "sim/family9/make_board9.h"

#include "sim/family9/board9.h"
#include "sim/make_register_board.h"

namespace sim::family9 {

std::unique_ptr<CaptureBoard> MakeBoard9(uint16_t deviceId, const BoardSetup& setup) {
  return MakeBoardOf<Board9, BoardConfig>(deviceId, setup);
}

BoardShape ShapeOfBoard9(uint16_t deviceId) { return BoardShape{9, VideoInputsOf(deviceId), 0}; }

}  // namespace sim::family9
