// The simulated family-4 capture board.
#include "sim/family4/board4.h"

#include <memory>

#include "sim/family4/register_model.h"
#include "sim/family4/registers.h"
#include "sim/product_line.h"
#include "sim/two_part_plan.h"

namespace sim::family4 {
namespace {

static_assert(reg::kAudioHalfStride + reg::kAudioHalfBytes <= reg::kAudioAreaBytes);

// The family-4 engine: two video channels, each frame in two parts split at REG_PART_LENGTH 2ch, both reported,
// each part cut at the capacity; each input's embedded audio at its own index 0 or 1.
EnginePlan PlanOf() {
  EnginePlan plan = TwoPartPlanWithEmbeddedAudio(kVideoInputs);
  plan.video.capacityCapsEachPart = true;
  return plan;
}

}  // namespace

Board4::Board4(const BoardConfig& config)
    : RegisterBoard(ProductIdentity(kVendorCurrent, config.deviceId), PlanOf(),
                    std::make_unique<RegisterModel>(config)) {}

}  // namespace sim::family4
