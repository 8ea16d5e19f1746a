// The simulated family-7 capture board.
#include "sim/family7/board7.h"

#include <memory>

#include "sim/engines/engine_plan.h"
#include "sim/family7/register_model.h"
#include "sim/product_line.h"

namespace sim::family7 {

// The family-7 engine: eight video channels, each frame in two parts split at REG_PART_LENGTH ch, both reported, the
// frame cut at 1920 x 1080; no audio channel, so REG_INT_STATUS bits 8 and above never rise.
Board7::Board7(const BoardConfig& config)
    : RegisterBoard(ProductIdentity(kVendorLegacy, config.deviceId), EnginePlan{.video = TwoPartVideoPlan(kVideoInputs)},
                    std::make_unique<RegisterModel>(config)) {}

}  // namespace sim::family7
