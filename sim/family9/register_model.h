// The family-9 board's register file: the shared map with four channels' banks, a frame in two parts per channel,
// the second right behind the first, frames cut where the channel's block reserves its audio area and a two-bit board
// index.
#pragma once

#include "sim/family9/board_config.h"
#include "sim/two_part_registers.h"

namespace sim::family9 {

class RegisterModel final : public TwoPartRegisters {
 public:
  explicit RegisterModel(const BoardConfig& config);
};

}  // namespace sim::family9
