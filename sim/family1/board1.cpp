// The simulated family-1 capture board.
#include "sim/family1/board1.h"

#include <memory>

#include "sim/engines/engine_plan.h"
#include "sim/family1/register_model.h"
#include "sim/family1/registers.h"
#include "sim/pattern/audio_tone.h"
#include "sim/product_line.h"

namespace sim::family1 {
namespace {

static_assert(reg::kAudioHalfBytes == reg::kAudioFramesPerHalf * pattern::kAudioBytesPerFrame);

// The family-1 engine: a video channel per input, each frame in two parts split at REG_PART_LENGTH, both reported,
// the frame cut at the capacity and timed at the input's rate (at most 1000, or 60 when the input reports none);
// each input's embedded audio at its own index and the line-in at index 4, in halves of 1024 sample frames 0x1000
// bytes apart.
EnginePlan PlanOf(ChannelCounts counts) {
  EnginePlan plan;
  plan.video = TwoPartVideoPlan(counts.video);
  for (unsigned a = 0; a < counts.video; ++a) plan.audio.channels.push_back(a);
  if (counts.lineIn > 0) plan.audio.channels.push_back(reg::kLineIn);
  plan.audio.framesPerHalf = reg::kAudioFramesPerHalf;
  plan.audio.halfStride = reg::kAudioHalfStride;
  return plan;
}

}  // namespace

Board1::Board1(const BoardConfig& config)
    : RegisterBoard(ProductIdentity(kVendorCurrent, config.deviceId), PlanOf(ChannelCountsOf(config.deviceId)),
                    std::make_unique<RegisterModel>(config, ChannelCountsOf(config.deviceId))),
      counts_(ChannelCountsOf(config.deviceId)) {}

void Board1::LatchPartStatus(unsigned channel, bool firstPart, uint32_t sequence) {
  LatchPartStatusValue(channel, reg::PartStatus(firstPart, sequence));
}

}  // namespace sim::family1
