// Gaps in a quantity that advances by a steady step from one delivered frame to the next (the frame number drawn
// into the picture, or the presentation time): the usual step is measured, not assumed, and each advance of about
// k steps (k >= 2) means k - 1 frames went missing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace capture_tool {

struct GapCount {
  uint64_t advances = 0;  // forward steps seen between consecutive values of a run
  int64_t step = 0;       // the usual step: the lower median of the advances; 0 without any
  uint64_t missing = 0;   // frames missing between consecutive values
};

class StepGaps {
 public:
  // The next value of the current run. Equal to the previous one: a repeat, no advance. Below it: a new run starts.
  void Add(int64_t value);
  // The next value starts a new run (what came before cannot be compared with what follows).
  void Break() { last_.reset(); }
  // An advance of d counts round(d / step) - 1 missing frames once d reaches 1.5 steps.
  GapCount Count() const;

 private:
  std::optional<int64_t> last_;
  std::vector<int64_t> advances_;
};

}  // namespace capture_tool
