// The simulated family-9 capture board.
#include "sim/family9/board9.h"

#include <memory>

#include "sim/engines/engine_plan.h"
#include "sim/family9/register_model.h"
#include "sim/product_line.h"

namespace sim::family9 {

// The family-9 engine: a video channel per input, each frame in two parts split at REG_PART_LENGTH ch, both reported,
// the frame cut in front of the block's audio area; no audio channel (the driver programs REG_AUDIO_DMA_ADDR but
// never enables audio), so only REG_INT_STATUS bits 0 to inputs - 1 rise.
Board9::Board9(const BoardConfig& config)
    : RegisterBoard(ProductIdentity(kVendorCurrent, config.deviceId),
                    EnginePlan{.video = TwoPartVideoPlan(VideoInputsOf(config.deviceId))},
                    std::make_unique<RegisterModel>(config)) {}

}  // namespace sim::family9
