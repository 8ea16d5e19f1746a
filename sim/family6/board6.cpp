// The simulated family-6 capture board.
#include "sim/family6/board6.h"

#include <memory>

#include "sim/family6/register_model.h"
#include "sim/family6/registers.h"
#include "sim/product_line.h"
#include "sim/two_part_plan.h"

namespace sim::family6 {

static_assert(reg::kAudioHalfStride + reg::kAudioHalfBytes <= reg::kAudioAreaBytes);

// The family-6 engine: eight video channels, each frame in two parts split at REG_PART_LENGTH ch, both reported, the
// frame cut at the capacity; each input's embedded audio at its own index 0 to 7 (REG_INT_STATUS bits 8 to 15).
Board6::Board6(const BoardConfig& config)
    : RegisterBoard(ProductIdentity(kVendorCurrent, config.deviceId), TwoPartPlanWithEmbeddedAudio(kVideoInputs),
                    std::make_unique<RegisterModel>(config)) {}

}  // namespace sim::family6
