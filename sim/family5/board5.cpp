// The simulated family-5 capture board.
#include "sim/family5/board5.h"

#include <memory>

#include "sim/family5/register_model.h"
#include "sim/family5/registers.h"
#include "sim/product_line.h"
#include "sim/two_part_plan.h"

namespace sim::family5 {

static_assert(reg::kAudioHalfStride + reg::kAudioHalfBytes <= reg::kAudioAreaBytes);

// The family-5 engine: four video channels, each frame in two parts split at REG_PART_LENGTH, both reported, the
// frame cut at the capacity; each input's embedded audio at its own index 0 to 3.
Board5::Board5(const BoardConfig& config)
    : RegisterBoard(ProductIdentity(kVendorCurrent, config.deviceId), TwoPartPlanWithEmbeddedAudio(kVideoInputs),
                    std::make_unique<RegisterModel>(config)) {}

}  // namespace sim::family5
