// The family-2 board's register file.
#include "sim/family2/register_model.h"

#include <array>
#include <cstdint>

namespace sim::family2 {

RegisterModel::RegisterModel(const BoardConfig& config)
    : CommonRegisters(RegisterFileSetupOf(config, 1, std::array{config.input})) {}

uint64_t RegisterModel::FrameCapacityBytes() const {
  const uint32_t units = FrameCapacityRegister();
  return units != 0 ? static_cast<uint64_t>(units) * reg::kLengthUnit : UINT64_MAX;
}

bool RegisterModel::ReportPart(unsigned ch, unsigned part, uint32_t /*sequence*/) {
  LatchPartStatus(ch, part == reg::kFirstHalfSegment ? reg::kPartFirst : 0);
  return RaiseStatus(reg::VideoStatusBit(ch));
}

}  // namespace sim::family2
