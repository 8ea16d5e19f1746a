// The simulated family-2 capture board.
#include "sim/family2/board2.h"

#include <memory>

#include "sim/engines/engine_plan.h"
#include "sim/family2/register_model.h"
#include "sim/family2/registers.h"
#include "sim/pattern/audio_tone.h"
#include "sim/product_line.h"

namespace sim::family2 {
namespace {

static_assert(reg::kAudioHalfBytes == reg::kAudioFramesPerHalf * pattern::kAudioBytesPerFrame);

// The family-2 engine: one video channel whose frames come in four segments, reported after segments 1 and 3, each
// segment cut at the capacity, timed at the input's rate (at most 1000, or 60 when the input reports none); the
// embedded audio at index 0 and the line-in at index 4, in halves of 1024 sample frames 0x1000 bytes apart.
EnginePlan PlanOf(uint16_t deviceId) {
  EnginePlan plan;
  plan.video = VideoPlan{.channels = 1,
                         .partsPerFrame = reg::kSegments,
                         .reportedParts = 1u << reg::kFirstHalfSegment | 1u << (reg::kSegments - 1),
                         .rateWithoutReport = 60,
                         .fastestRate = 1000,
                         .capacityCapsEachPart = true};
  plan.audio.channels.push_back(0);
  if (LineInsOf(deviceId) > 0) plan.audio.channels.push_back(reg::kLineIn);
  plan.audio.framesPerHalf = reg::kAudioFramesPerHalf;
  plan.audio.halfStride = reg::kAudioHalfStride;
  return plan;
}

}  // namespace

Board2::Board2(const BoardConfig& config)
    : RegisterBoard(ProductIdentity(kVendorCurrent, config.deviceId), PlanOf(config.deviceId),
                    std::make_unique<RegisterModel>(config)) {}

void Board2::LatchHalfStatus(bool firstHalf) { LatchPartStatusValue(0, firstHalf ? reg::kPartFirst : 0); }

}  // namespace sim::family2
