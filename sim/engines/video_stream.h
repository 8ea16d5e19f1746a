// One video channel's frame timeline: which part of which frame falls due when, and what the board does for it.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/engines/dma_job.h"
#include "sim/engines/engine_counters.h"
#include "sim/engines/engine_plan.h"
#include "sim/engines/engine_registers.h"
#include "sim/fault_knobs.h"
#include "sim/frame_clock.h"

namespace sim {

// The frame rate a channel is timed at (VideoPlan's rule).
uint32_t TimingRate(const InputState& input, const VideoPlan& plan);

// Frame k of a run started at S is written in n = partsPerFrame parts: part j at S + (k + (j + 1) / n) T,
// T = 1 / rate. The first part takes the part lengths, the parts' addresses, the capacity and the geometry current
// at that moment; the last part is the rest of the frame. The parts the plan reports report the frame's sequence
// number (its frame number).
class VideoStream {
 public:
  VideoStream(unsigned channel, const VideoPlan& plan);

  unsigned Channel() const { return channel_; }
  void Start(int64_t now, uint32_t rate);
  void Stop() { active_ = false; }
  bool Active() const { return active_; }
  uint64_t Epoch() const { return epoch_; }
  int64_t NextDue() const { return active_ ? cadence_.Due(nextEvent_) : kNever; }
  // After an engine reset frames are numbered from 0 again.
  void RestartNumbering() { frameNumber_ = 0; }

  // The work of the part that is due (NextDue() <= now); moves the timeline on. `faults` is empty while fault
  // injection is off.
  DmaJob TakeDuePart(int64_t now, EngineRegisters& registers, FaultKnobs* faults);
  // Records whether a written part landed; true when it completes a frame whose earlier parts all landed too.
  bool PartLanded(unsigned part, bool landed);

  VideoCounters& Counters() { return counters_; }
  const VideoCounters& Counters() const { return counters_; }

 private:
  struct Frame {
    FrameContent content;
    std::vector<uint64_t> partEnds;      // where each part but the last ends in the frame, in bytes
    std::vector<uint64_t> partAddress;   // where each part goes
    uint64_t partCapacity = 0;           // the most one part delivers
    bool signal = false;
  };

  bool Reported(unsigned part) const { return (plan_.reportedParts >> part & 1) != 0; }
  // Whether a reported part comes before `part` in the frame: the fault knobs' "first parts" are the first unit.
  bool AfterFirstUnit(unsigned part) const { return (plan_.reportedParts & ((1u << part) - 1)) != 0; }

  // At a first part: skips the frames of a long lag, follows a change of rate, and captures the frame.
  void BeginFrame(int64_t now, const EngineRegisters& registers);
  void CaptureGeometry(const EngineRegisters& registers);

  const unsigned channel_;
  const VideoPlan plan_;
  bool active_ = false;
  uint64_t epoch_ = 0;
  Cadence cadence_;
  uint32_t cadenceRate_ = 0;
  uint64_t nextEvent_ = 0;  // event i is part i mod partsPerFrame of its frame
  uint32_t frameNumber_ = 0;
  Frame frame_;
  bool partsLanded_ = false;  // every part of the frame so far landed
  // The fault taken for the unit the current part belongs to, decided at its first part.
  bool unitMissing_ = false;
  bool unitStale_ = false;
  VideoCounters counters_;
};

}  // namespace sim
