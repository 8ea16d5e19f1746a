// The simulated family-8 capture board.
#include "sim/family8/board8.h"

#include <memory>

#include "sim/engines/engine_plan.h"
#include "sim/family8/register_model.h"
#include "sim/product_line.h"

namespace sim::family8 {

// The family-8 engine: eight video channels, each frame in two parts split at REG_PART_LENGTH ch, both reported, the
// frame cut at 1920 x 1080; no audio channel, so REG_INT_STATUS bits 8 and above never rise.
Board8::Board8(const BoardConfig& config)
    : RegisterBoard(ProductIdentity(kVendorCurrent, config.deviceId),
                    EnginePlan{.video = TwoPartVideoPlan(kVideoInputs)},
                    std::make_unique<RegisterModel>(config)) {}

}  // namespace sim::family8
