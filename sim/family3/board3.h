// The simulated family-3 capture board in a PCI slot: the shared register board with one video input and its
// embedded audio, or four video inputs without audio, each input's frames written in two parts.
#pragma once

#include "sim/family3/board_config.h"
#include "sim/register_board.h"

namespace sim::family3 {

class Board3 : public RegisterBoard {
 public:
  explicit Board3(const BoardConfig& config = {});
};

}  // namespace sim::family3
