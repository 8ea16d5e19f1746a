// The family-3 board's register file.
#include "sim/family3/register_model.h"

namespace sim::family3 {
namespace {

RegisterFileSetup SetupOf(const BoardConfig& config) {
  return RegisterFileSetup{.videoInputs = ChannelCountsOf(config.deviceId).video,
                           .hwVersion = config.hwVersion,
                           .hwMinor = config.hwMinor,
                           .boardIndex = config.boardIndex,
                           .transport = config.transport,
                           .link5GTs = config.link5GTs,
                           .linkLanes = config.linkLanes,
                           .versionV = config.versionV,
                           .procAmpAtPowerOn = config.procAmpAtPowerOn,
                           .inputs = config.inputs};
}

}  // namespace

RegisterModel::RegisterModel(const BoardConfig& config) : CommonRegisters(SetupOf(config)) {}

uint64_t RegisterModel::FrameCapacityBytes() const {
  const uint32_t units = FrameCapacityRegister();
  return static_cast<uint64_t>(units != 0 ? units : reg::kLargestFrameUnits) * reg::kLengthUnit;
}

bool RegisterModel::ReportPart(unsigned ch, unsigned part, uint32_t sequence) {
  LatchPartStatus(ch, reg::PartStatus(part == 0, sequence));
  return RaiseStatus(reg::VideoStatusBit(ch));
}

}  // namespace sim::family3
