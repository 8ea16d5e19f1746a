// The family-1 board's register file.
#include "sim/family1/register_model.h"

namespace sim::family1 {
namespace {

RegisterFileSetup SetupOf(const BoardConfig& config, ChannelCounts counts) {
  return RegisterFileSetup{.videoInputs = counts.video,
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

RegisterModel::RegisterModel(const BoardConfig& config, ChannelCounts counts)
    : CommonRegisters(SetupOf(config, counts)),
      choosesTransport_(config.choosesTransport),
      linkConfig_(config.linkConfigLowBits & 0x7Fu) {}

uint64_t RegisterModel::FrameCapacityBytes() const {
  const uint32_t units = FrameCapacityRegister();
  return static_cast<uint64_t>(units != 0 ? units : reg::kLargestFrameUnits) * reg::kLengthUnit;
}

bool RegisterModel::ReportPart(unsigned ch, unsigned part, uint32_t sequence) {
  LatchPartStatus(ch, reg::PartStatus(part == 0, sequence));
  return RaiseStatus(reg::VideoStatusBit(ch));
}

uint32_t RegisterModel::ReadLinkConfig() const {
  return linkConfig_ | (choosesTransport_ ? reg::kLinkConfigChoosesTransport : 0);
}

void RegisterModel::WriteLinkConfig(uint32_t value) {
  linkConfig_ = value & reg::kLinkConfigWritable;
  if (choosesTransport_) ChooseTransport((value & reg::kLinkConfigSlowLink) != 0 ? 1 : 0);
}

}  // namespace sim::family1
