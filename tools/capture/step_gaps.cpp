// Measuring the usual step of each run of values and counting what is missing between them.
#include "tools/capture/step_gaps.h"

#include <algorithm>

namespace capture_tool {

void StepGaps::Add(int64_t value) {
  if (last_ && value < *last_) Break();
  if (last_ && value > *last_) advances_.push_back(value - *last_);
  last_ = value;
}

void StepGaps::Break() {
  closed_ = Count();
  longestRun_ = std::max<uint64_t>(longestRun_, advances_.size());
  advances_.clear();
  last_.reset();
}

GapCount StepGaps::RunCount() const {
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

GapCount StepGaps::Count() const {
  const GapCount run = RunCount();
  GapCount total = closed_;
  total.advances += run.advances;
  total.missing += run.missing;
  if (run.advances > longestRun_) total.step = run.step;
  return total;
}

}  // namespace capture_tool
