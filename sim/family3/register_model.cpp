// The family-3 board's register file.
#include "sim/family3/register_model.h"

#include "sim/family3/registers.h"

namespace sim::family3 {

// Builds the shared two-part registers with a channel count looked up by device ID and a default
// frame cap of 98,304 units.
RegisterModel::RegisterModel(const BoardConfig& config)
    : TwoPartRegisters(RegisterFileSetupOf(config, ChannelCountsOf(config.deviceId).video, config.inputs),
                       reg::kLargestFrameUnits, reg::kBoardIndexMask) {}

}  // namespace sim::family3
