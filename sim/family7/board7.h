// The simulated family-7 capture board in a PCI slot: the shared register board under the older generation's vendor
// ID, with eight video inputs, each input's frames written in two parts one behind the other, and no audio.
#pragma once

#include "sim/family7/board_config.h"
#include "sim/register_board.h"

namespace sim::family7 {

class Board7 : public RegisterBoard {
 public:
  explicit Board7(const BoardConfig& config = {});
};

}  // namespace sim::family7
