// The engine plan of a board whose every video input writes its frames in two parts and carries its embedded audio at
// its own index, in the map's audio halves: the boards of families 4, 5 and 6 (family 4 caps each part on its own).
#pragma once

#include "sim/engines/engine_plan.h"
#include "sim/pattern/audio_tone.h"
#include "sim/register_map.h"

namespace sim {

static_assert(reg::kAudioHalfBytes == reg::kAudioFramesPerHalf * pattern::kAudioBytesPerFrame);

// Video channels 0 to inputs - 1 as TwoPartVideoPlan; audio indices 0 to inputs - 1, in halves of 1024 sample frames
// 0x1000 bytes apart.
inline EnginePlan TwoPartPlanWithEmbeddedAudio(unsigned inputs) {
  EnginePlan plan;
  plan.video = TwoPartVideoPlan(inputs);
  for (unsigned a = 0; a < inputs; ++a) plan.audio.channels.push_back(a);
  plan.audio.framesPerHalf = reg::kAudioFramesPerHalf;
  plan.audio.halfStride = reg::kAudioHalfStride;
  return plan;
}

}  // namespace sim
