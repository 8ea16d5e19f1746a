// The family-8 board's register file: the shared map with eight channels' banks, a frame in two parts per channel,
// the second right behind the first, frames cut at 1920 x 1080 in YUY2 and a two-bit board index.
#pragma once

#include "sim/family8/board_config.h"
#include "sim/two_part_registers.h"

namespace sim::family8 {

class RegisterModel final : public TwoPartRegisters {
 public:
  explicit RegisterModel(const BoardConfig& config);
};

}  // namespace sim::family8
