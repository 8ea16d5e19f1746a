// The family-6 board's register file: the shared map with eight channels' banks, a frame in two parts per channel,
// the second right behind the first, the capacity capping the frame (1920 x 1200 in YUY2 where not written), no link
// configuration and a two-bit board index.
#pragma once

#include "sim/family6/board_config.h"
#include "sim/two_part_registers.h"

namespace sim::family6 {

class RegisterModel final : public TwoPartRegisters {
 public:
  explicit RegisterModel(const BoardConfig& config);
};

}  // namespace sim::family6
