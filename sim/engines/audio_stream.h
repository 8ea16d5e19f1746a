// One audio channel's timeline: a half of the channel's area every half's worth of 48 kHz samples, alternating
// between the two halves.
#pragma once

#include <cstdint>

#include "sim/engines/dma_job.h"
#include "sim/engines/engine_counters.h"
#include "sim/engines/engine_plan.h"
#include "sim/engines/engine_registers.h"
#include "sim/frame_clock.h"

namespace sim {

// Half h of a run started at S lands at S + (h + 1) x framesPerHalf / 48000 s, at the area's start for even h and at
// halfStride for odd h. A run starts with half 0 and sample 0.
class AudioStream {
 public:
  AudioStream(unsigned index, const AudioPlan& plan);

  unsigned Index() const { return index_; }
  void Start(int64_t now);
  void Stop() { active_ = false; }
  bool Active() const { return active_; }
  uint64_t Epoch() const { return epoch_; }
  int64_t NextDue() const { return active_ ? cadence_.Due(nextHalf_) : kNever; }

  // The work of the half that is due (NextDue() <= now); moves the timeline on.
  DmaJob TakeDueHalf(int64_t now, const EngineRegisters& registers);

  AudioCounters& Counters() { return counters_; }
  const AudioCounters& Counters() const { return counters_; }

 private:
  const unsigned index_;
  const uint32_t framesPerHalf_;
  const uint32_t halfStride_;
  bool active_ = false;
  uint64_t epoch_ = 0;
  Cadence cadence_;
  uint64_t nextHalf_ = 0;
  AudioCounters counters_;
};

}  // namespace sim
