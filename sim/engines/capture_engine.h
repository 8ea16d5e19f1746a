// The capture engine a board runs: a frame timeline per video channel and an audio timeline per audio channel,
// started and stopped by the board's registers, with what landed reported back through them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/engines/audio_stream.h"
#include "sim/engines/dma_job.h"
#include "sim/engines/engine_counters.h"
#include "sim/engines/engine_plan.h"
#include "sim/engines/engine_registers.h"
#include "sim/engines/video_stream.h"
#include "sim/fault_knobs.h"

namespace sim {

class CaptureEngine {
 public:
  explicit CaptureEngine(const EnginePlan& plan);

  // Starts and stops the timelines to match the registers. A stream runs while the engine runs and its channel's
  // enable bit is set; `live` says the board can move data at all (on the bus, in D0, and present, or writing on
  // after its removal).
  void Reconcile(int64_t now, const EngineRegisters& registers, bool live);

  int64_t NextDue() const;
  // The earliest job due by `now`, if any (video channels first, then audio, each in channel order, on a tie).
  // `faults` is empty while fault injection is off.
  std::optional<DmaJob> TakeDueJob(int64_t now, EngineRegisters& registers, FaultKnobs* faults);
  // True while the stream the job was taken from still runs the run it was taken in: a transfer that has not
  // begun is not started once its stream stopped.
  bool StillCurrent(const DmaJob& job) const;
  // Accounts for a job once its data landed (or failed to); when `report` and the job's stream still runs the
  // same run, has the board report it. True when that made a status bit newly pending.
  bool Complete(const DmaJob& job, bool landed, bool report, EngineRegisters& registers);

  const VideoCounters& VideoCountersOf(unsigned channel) const { return video_[channel].Counters(); }
  const AudioCounters& AudioCountersOf(unsigned index) const { return AudioOf(index).Counters(); }

 private:
  const AudioStream& AudioOf(unsigned index) const;
  AudioStream& AudioOf(unsigned index);
  // Whether a video part's data overlaps the area of an audio channel that runs.
  bool IntoRunningAudioArea(const DmaJob& part, const EngineRegisters& registers) const;

  const VideoPlan videoPlan_;
  const uint64_t audioAreaBytes_;  // from an audio area's start to the end of its second half
  std::vector<VideoStream> video_;  // by channel
  std::vector<AudioStream> audio_;  // by rising index
  uint32_t resetsSeen_ = 0;
};

}  // namespace sim
