// The simulated family-6 capture board in a PCI slot: the shared register board with eight video inputs, each
// input's frames written in two parts one behind the other, and eight embedded-audio channels.
#pragma once

#include "sim/family6/board_config.h"
#include "sim/register_board.h"

namespace sim::family6 {

class Board6 : public RegisterBoard {
 public:
  explicit Board6(const BoardConfig& config = {});
};

}  // namespace sim::family6
