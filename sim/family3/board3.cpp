// The simulated family-3 capture board.
#include "sim/family3/board3.h"

#include <memory>

#include "sim/engines/engine_plan.h"
#include "sim/family3/register_model.h"
#include "sim/family3/registers.h"
#include "sim/pattern/audio_tone.h"
#include "sim/product_line.h"

namespace sim::family3 {
namespace {

static_assert(reg::kAudioHalfBytes == reg::kAudioFramesPerHalf * pattern::kAudioBytesPerFrame);

// The family-3 engine: a video channel per input, each frame in two parts split at REG_PART_LENGTH, both reported,
// the frame cut at the capacity and timed at the input's rate (at most 1000, or 60 when the input reports none);
// on the one-input model its embedded audio at index 0, in halves of 1024 sample frames 0x1000 bytes apart.
EnginePlan PlanOf(ChannelCounts counts) {
  EnginePlan plan;
  plan.video = TwoPartVideoPlan(counts.video);
  if (counts.audio) plan.audio.channels.push_back(0);
  plan.audio.framesPerHalf = reg::kAudioFramesPerHalf;
  plan.audio.halfStride = reg::kAudioHalfStride;
  return plan;
}

}  // namespace

Board3::Board3(const BoardConfig& config)
    : RegisterBoard(ProductIdentity(kVendorCurrent, config.deviceId), PlanOf(ChannelCountsOf(config.deviceId)),
                    std::make_unique<RegisterModel>(config)) {}

}  // namespace sim::family3
