// The family-4 board's register file.
#include "sim/family4/register_model.h"

namespace sim::family4 {

RegisterModel::RegisterModel(const BoardConfig& config)
    : TwoPartRegisters(RegisterFileSetupOf(config, kVideoInputs, config.inputs), reg::kLargestPartUnits,
                       reg::kBoardIndexMask) {}

}  // namespace sim::family4
