// The family-3 board's register file: the shared map with a frame in two parts per channel, the capacity capping the
// frame (one 1024 x 768 YUY2 frame where not written), no link configuration and a two-bit board index.
#pragma once

#include "sim/family3/board_config.h"
#include "sim/two_part_registers.h"

namespace sim::family3 {

class RegisterModel final : public TwoPartRegisters {
 public:
  explicit RegisterModel(const BoardConfig& config);
};

}  // namespace sim::family3
