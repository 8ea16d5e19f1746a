// The family-6 board's register file.
#include "sim/family6/register_model.h"

#include "sim/family6/registers.h"

namespace sim::family6 {

// Asks for the eight-channel banks explicitly, which four-input families leave out, and sets the
// default cap to 4,608,000 / 16 = 288,000 units.
RegisterModel::RegisterModel(const BoardConfig& config)
    : TwoPartRegisters(RegisterFileSetupOf(config, kVideoInputs, config.inputs, kEightChannelBanks),
                       reg::kLargestFrameUnits, reg::kBoardIndexMask) {}

}  // namespace sim::family6
