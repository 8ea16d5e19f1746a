// Measuring the usual step of a run of values and counting what is missing between them.
#include "tools/capture/step_gaps.h"

#include <algorithm>

namespace capture_tool {

void StepGaps::Add(int64_t value) {
  if (last_ && value > *last_) advances_.push_back(value - *last_);
  last_ = value;
}

GapCount StepGaps::Count() const {
  GapCount count;
  count.advances = advances_.size();
  if (advances_.empty()) return count;
  std::vector<int64_t> sorted = advances_;
  const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>((sorted.size() - 1) / 2);
  std::nth_element(sorted.begin(), middle, sorted.end());
  count.step = *middle;
  for (const int64_t advance : advances_)
    if (2 * advance >= 3 * count.step) count.missing += static_cast<uint64_t>((advance + count.step / 2) / count.step - 1);
  return count;
}

}  // namespace capture_tool
