// Family-3 boards from a device ID and a setup.
#include "sim/family3/make_board3.h"

#include "sim/family3/board3.h"
#include "sim/make_register_board.h"

namespace sim::family3 {

std::unique_ptr<CaptureBoard> MakeBoard3(uint16_t deviceId, const BoardSetup& setup) {
  return MakeBoardOf<Board3, BoardConfig>(deviceId, setup);
}

BoardShape ShapeOfBoard3(uint16_t deviceId) { return BoardShape{3, ChannelCountsOf(deviceId).video, 0}; }

}  // namespace sim::family3
