// The register file of a board that writes each frame in two parts.
#include "sim/two_part_registers.h"

#include "sim/two_part_status.h"

namespace sim {

uint64_t TwoPartRegisters::FrameCapacityBytes() const {
  const uint32_t units = FrameCapacityRegister();
  return static_cast<uint64_t>(units != 0 ? units : largestFrameUnits_) * reg::kLengthUnit;
}

bool TwoPartRegisters::ReportPart(unsigned ch, unsigned part, uint32_t sequence) {
  LatchPartStatus(ch, reg::PartStatus(part == 0, sequence));
  return RaiseStatus(reg::VideoStatusBit(ch));
}

}  // namespace sim
