// Gaps in a quantity that advances by a steady step from one delivered frame to the next (the frame number drawn
// into the picture, or the presentation time): the usual step is measured, not assumed, for each run of values on
// its own (an input that changes its rate starts a run with another step), and each advance of about k steps
// (k >= 2) means k - 1 frames went missing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace capture_tool {

struct GapCount {
  uint64_t advances = 0;  // forward steps seen between consecutive values of a run
  int64_t step = 0;       // the usual step of the run with the most advances: the lower median of its advances
  uint64_t missing = 0;   // frames missing between consecutive values, over all runs
};

class StepGaps {
 public:
  // The next value of the current run. Equal to the previous one: a repeat, no advance. Below it: a new run starts.
  void Add(int64_t value);
  // The next value starts a new run (what came before cannot be compared with what follows).
  void Break();
  // Within each run, an advance of d counts round(d / step) - 1 missing frames once d reaches 1.5 of the run's steps.
  GapCount Count() const;

 private:
  // The current run's count.
  GapCount RunCount() const;

  std::optional<int64_t> last_;
  std::vector<int64_t> advances_;  // of the current run
  GapCount closed_;                // of the runs before it, with the step of the longest
  uint64_t longestRun_ = 0;        // advances of the longest run before it
};

}  // namespace capture_tool
