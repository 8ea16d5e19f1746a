// The simulated family-8 capture board in a PCI slot: the shared register board with eight video inputs, each
// input's frames written in two parts one behind the other, and no audio.
#pragma once

#include "sim/family8/board_config.h"
#include "sim/register_board.h"

namespace sim::family8 {

class Board8 : public RegisterBoard {
 public:
  explicit Board8(const BoardConfig& config = {});
};

}  // namespace sim::family8
