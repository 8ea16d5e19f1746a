// The family-5 board's register file: the shared map with a frame in two parts per channel, the second right behind
// the first, the capacity capping the frame (what a block holds in front of its audio area where not written), no
// link configuration and a two-bit board index.
#pragma once

#include "sim/family5/board_config.h"
#include "sim/two_part_registers.h"

namespace sim::family5 {

class RegisterModel final : public TwoPartRegisters {
 public:
  explicit RegisterModel(const BoardConfig& config);
};

}  // namespace sim::family5
