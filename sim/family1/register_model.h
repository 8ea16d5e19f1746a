// The family-1 board's register file: the shared map with a frame in two parts per channel, family 1's frame
// capacity, link configuration and two-bit board index.
#pragma once

#include <cstdint>

#include "sim/family1/board_config.h"
#include "sim/family1/registers.h"
#include "sim/two_part_registers.h"

namespace sim::family1 {

class RegisterModel final : public TwoPartRegisters {
 public:
  RegisterModel(const BoardConfig& config, ChannelCounts counts);

 protected:
  uint32_t ReadLinkConfig() const override;
  void WriteLinkConfig(uint32_t value) override;

 private:
  const bool choosesTransport_;
  uint32_t linkConfig_;
};

}  // namespace sim::family1
