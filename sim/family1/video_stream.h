// One video channel's frame timeline: which part of which frame falls due when, and what the board does for it.
#pragma once

#include <cstdint>

#include "sim/family1/board_counters.h"
#include "sim/family1/dma_job.h"
#include "sim/family1/register_model.h"
#include "sim/fault_knobs.h"
#include "sim/frame_clock.h"

namespace sim::family1 {

// The frame rate a channel is timed at: the input's (at most 1000), or 60 when the input reports none.
uint32_t TimingRate(const InputState& input);

// Frame k of a run started at S is written in two parts: the first at S + (k + 1/2) T, the second at S + (k + 1) T,
// T = 1 / rate. The first part takes the split (REG_PART_LENGTH x 16 bytes) and the geometry current at that moment;
// the second part is the rest of the frame. Both latch the frame's sequence number (its frame number mod 2^16).
class VideoStream {
 public:
  explicit VideoStream(unsigned channel) : channel_(channel) {}

  void Start(int64_t now, uint32_t rate);
  void Stop() { active_ = false; }
  bool Active() const { return active_; }
  uint64_t Epoch() const { return epoch_; }
  int64_t NextDue() const { return active_ ? cadence_.Due(nextEvent_) : kNever; }
  // After an engine reset frames are numbered from 0 again.
  void RestartNumbering() { frameNumber_ = 0; }

  // The work of the part that is due (NextDue() <= now); moves the timeline on. `faults` is empty while fault
  // injection is off.
  DmaJob TakeDuePart(int64_t now, RegisterModel& model, FaultKnobs* faults, VideoCounters& counters);
  // Records whether a written part landed; true when it completes a frame whose first part landed too.
  bool PartLanded(bool firstPart, bool landed);

 private:
  struct Frame {
    FrameContent content;
    uint32_t deviceAddress = 0;
    uint64_t firstBytes = 0;
    bool signal = false;
  };

  // At a first part: skips the frames of a long lag, follows a change of rate, and captures the frame.
  void BeginFrame(int64_t now, const RegisterModel& model, VideoCounters& counters);
  void CaptureGeometry(const RegisterModel& model);

  const unsigned channel_;
  bool active_ = false;
  uint64_t epoch_ = 0;
  Cadence cadence_;
  uint32_t cadenceRate_ = 0;
  uint64_t nextEvent_ = 0;  // even: a first part, odd: a second part
  uint32_t frameNumber_ = 0;
  Frame frame_;
  bool firstLanded_ = false;
};

}  // namespace sim::family1
