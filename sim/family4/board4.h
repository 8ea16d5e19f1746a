// The simulated family-4 capture board in a PCI slot: the shared register board with two video inputs, each frame
// written in two parts into two blocks of its own, and the two inputs' embedded audio.
#pragma once

#include "sim/family4/board_config.h"
#include "sim/register_board.h"

namespace sim::family4 {

class Board4 : public RegisterBoard {
 public:
  explicit Board4(const BoardConfig& config = {});
};

}  // namespace sim::family4
