// The family-8 board's register file.
#include "sim/family8/register_model.h"

#include "sim/family8/registers.h"

namespace sim::family8 {

// Sets up eight channels whose default cap, 259,200 units, leaves 47,104 bytes of each
// 0x400000-byte area unused behind the largest frame.
RegisterModel::RegisterModel(const BoardConfig& config)
    : TwoPartRegisters(RegisterFileSetupOf(config, kVideoInputs, config.inputs, kEightChannelBanks),
                       reg::kLargestFrameUnits, reg::kBoardIndexMask) {}

}  // namespace sim::family8
