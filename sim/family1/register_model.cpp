// The family-1 board's register file.
#include "sim/family1/register_model.h"

namespace sim::family1 {

RegisterModel::RegisterModel(const BoardConfig& config, ChannelCounts counts)
    : TwoPartRegisters(RegisterFileSetupOf(config, counts.video, config.inputs), reg::kLargestFrameUnits,
                       reg::kBoardIndexMask),
      choosesTransport_(config.choosesTransport),
      linkConfig_(config.linkConfigLowBits & 0x7Fu) {}

uint32_t RegisterModel::ReadLinkConfig() const {
  return linkConfig_ | (choosesTransport_ ? reg::kLinkConfigChoosesTransport : 0);
}

void RegisterModel::WriteLinkConfig(uint32_t value) {
  linkConfig_ = value & reg::kLinkConfigWritable;
  if (choosesTransport_) ChooseTransport((value & reg::kLinkConfigSlowLink) != 0 ? 1 : 0);
}

}  // namespace sim::family1
