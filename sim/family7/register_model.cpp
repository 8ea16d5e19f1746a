// The family-7 board's register file.
#include "sim/family7/register_model.h"

#include "sim/family7/registers.h"

namespace sim::family7 {

// Passes the cap in 16-byte units, 4,147,200 / 16 = 259,200, which stands as long as
// REG_FRAME_CAPACITY is not written.
RegisterModel::RegisterModel(const BoardConfig& config)
    : TwoPartRegisters(RegisterFileSetupOf(config, kVideoInputs, config.inputs, kEightChannelBanks),
                       reg::kLargestFrameUnits, reg::kBoardIndexMask) {}

}  // namespace sim::family7
