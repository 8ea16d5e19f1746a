// The simulated family-9 capture board in a PCI slot: the shared register board with four or two video inputs, each
// input's frames written in two parts into its own block, and no audio.
#pragma once

#include "sim/family9/board_config.h"
#include "sim/register_board.h"

namespace sim::family9 {

class Board9 : public RegisterBoard {
 public:
  explicit Board9(const BoardConfig& config = {});
};

}  // namespace sim::family9
