// The simulated family-2 capture board in a PCI slot: the shared register board with one video input written in
// four segments, its embedded audio and, on the line-in model, the line-in.
#pragma once

#include "sim/family2/board_config.h"
#include "sim/register_board.h"

namespace sim::family2 {

class Board2 : public RegisterBoard {
 public:
  explicit Board2(const BoardConfig& config = {});

  // Latches which half landed last (REG_VIDEO_PART_STATUS) as the engine does, for tests that write halves themselves.
  void LatchHalfStatus(bool firstHalf);
};

}  // namespace sim::family2
