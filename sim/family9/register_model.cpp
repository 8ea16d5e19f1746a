// The family-9 board's register file.
#include "sim/family9/register_model.h"

#include "sim/family9/registers.h"

namespace sim::family9 {

// Takes the channel count from the device ID, two for 0x1902 and four for any other, though
// config.inputs always holds four entries.
RegisterModel::RegisterModel(const BoardConfig& config)
    : TwoPartRegisters(RegisterFileSetupOf(config, VideoInputsOf(config.deviceId), config.inputs),
                       reg::kLargestFrameUnits, reg::kBoardIndexMask) {}

}  // namespace sim::family9
