// One audio channel's timeline: a 4096-byte half every 1024 samples at 48 kHz, alternating between the two halves.
#pragma once

#include <cstdint>

#include "sim/family1/board_counters.h"
#include "sim/family1/dma_job.h"
#include "sim/family1/register_model.h"
#include "sim/frame_clock.h"

namespace sim::family1 {

// Half h of a run started at S lands at S + (h + 1) x 1024 / 48000 s, at +0 for even h and +0x1000 for odd h, and
// latches 1 in the half status after an even h, 0 after an odd one. A run starts with half 0 and sample 0.
class AudioStream {
 public:
  explicit AudioStream(unsigned index) : index_(index) {}

  void Start(int64_t now);
  void Stop() { active_ = false; }
  bool Active() const { return active_; }
  uint64_t Epoch() const { return epoch_; }
  int64_t NextDue() const;

  // The work of the half that is due (NextDue() <= now); moves the timeline on.
  DmaJob TakeDueHalf(int64_t now, const RegisterModel& model, AudioCounters& counters);

 private:
  const unsigned index_;
  bool active_ = false;
  uint64_t epoch_ = 0;
  Cadence cadence_;
  uint64_t nextHalf_ = 0;
};

}  // namespace sim::family1
