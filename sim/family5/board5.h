// The simulated family-5 capture board in a PCI slot: the shared register board with four video inputs, each
// input's frames written in two parts into its own block, and four embedded-audio channels.
#pragma once

#include "sim/family5/board_config.h"
#include "sim/register_board.h"

namespace sim::family5 {

class Board5 : public RegisterBoard {
 public:
  explicit Board5(const BoardConfig& config = {});
};

}  // namespace sim::family5
