// The family-4 board's register file: the shared map with a frame in two parts per channel, each part at the start
// of a block of its own (blocks 2ch and 2ch + 1), the capacity capping each part (what a block holds in front of its
// audio area where not written), no link configuration and a two-bit board index.
#pragma once

#include <cstdint>

#include "sim/family4/board_config.h"
#include "sim/family4/registers.h"
#include "sim/two_part_registers.h"

namespace sim::family4 {

class RegisterModel final : public TwoPartRegisters {
 public:
  explicit RegisterModel(const BoardConfig& config);

  // The first part is REG_PART_LENGTH 2ch long; the rest of the frame is the second (its own register is not read).
  uint64_t PartLengthBytes(unsigned ch, unsigned /*part*/) const override {
    return static_cast<uint64_t>(PartLengthRegister(reg::PartBlock(ch, 0))) * reg::kLengthUnit;
  }
  uint64_t VideoPartAddress(unsigned ch, unsigned part, uint64_t /*frameOffset*/) const override {
    return VideoDmaAddress(reg::PartBlock(ch, part));
  }
};

}  // namespace sim::family4
