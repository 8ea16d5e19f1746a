// The family-1 capture engine: runs a video and an audio timeline per enabled channel and reports what landed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "sim/family1/audio_stream.h"
#include "sim/family1/board_config.h"
#include "sim/family1/board_counters.h"
#include "sim/family1/dma_job.h"
#include "sim/family1/register_model.h"
#include "sim/family1/video_stream.h"
#include "sim/fault_knobs.h"

namespace sim::family1 {

class CaptureEngine {
 public:
  explicit CaptureEngine(ChannelCounts counts);

  // Starts and stops the timelines to match the registers. A stream runs while the engine runs, the channel exists
  // and its enable bit is set; `live` says the board can move data at all (on the bus, in D0, and present, or
  // writing on after its removal).
  void Reconcile(int64_t now, const RegisterModel& model, bool live);

  int64_t NextDue() const;
  // The earliest job due by `now`, if any. `faults` is empty while fault injection is off.
  std::optional<DmaJob> TakeDueJob(int64_t now, RegisterModel& model, FaultKnobs* faults, BoardCounters& counters);
  // Accounts for a job once its data landed (or failed to); when `report` and the job's stream still runs the
  // same run, latches and raises its status. True when that made a status bit newly pending.
  bool Complete(const DmaJob& job, bool landed, bool report, RegisterModel& model, BoardCounters& counters);

 private:
  const ChannelCounts counts_;
  std::array<VideoStream, 4> video_{VideoStream(0), VideoStream(1), VideoStream(2), VideoStream(3)};
  std::array<AudioStream, 5> audio_{AudioStream(0), AudioStream(1), AudioStream(2), AudioStream(3),
                                    AudioStream(reg::kLineIn)};
  uint32_t resetsSeen_ = 0;
};

}  // namespace sim::family1
