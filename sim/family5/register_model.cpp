// The family-5 board's register file.
#include "sim/family5/register_model.h"

#include "sim/family5/registers.h"

namespace sim::family5 {

RegisterModel::RegisterModel(const BoardConfig& config)
    : TwoPartRegisters(RegisterFileSetupOf(config, kVideoInputs, config.inputs), reg::kLargestFrameUnits,
                       reg::kBoardIndexMask) {}

}  // namespace sim::family5
