// Family-1 boards from a device ID and a setup.
#include "sim/family1/make_board1.h"

#include "sim/family1/board1.h"
#include "sim/make_register_board.h"

namespace sim::family1 {

std::unique_ptr<CaptureBoard> MakeBoard1(uint16_t deviceId, const BoardSetup& setup) {
  return MakeBoardOf<Board1, BoardConfig>(deviceId, setup);
}

BoardShape ShapeOfBoard1(uint16_t deviceId) {
  const ChannelCounts counts = ChannelCountsOf(deviceId);
  return BoardShape{1, counts.video, counts.lineIn};
}

}  // namespace sim::family1
