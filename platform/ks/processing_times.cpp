// The per-pin histogram of processing times: buckets of 1/32 of a power of two, the median found by counting.
#include "platform/ks/processing_times.h"

#include <algorithm>
#include <bit>

namespace platform {

// A time's power of two sets how far it is shifted; what is left of it, 32 to 63 (or the time itself below 64),
// picks the bucket within that power.
size_t ProcessingTimeHistogram::BucketOf(uint64_t nanoseconds) {
  const uint64_t kept = std::min(nanoseconds, (uint64_t{1} << kTopBits) - 1);
  const unsigned width = static_cast<unsigned>(std::bit_width(kept));
  const unsigned shift = width > kSubBucketBits + 1 ? width - kSubBucketBits - 1 : 0;
  return (size_t{shift} << kSubBucketBits) + static_cast<size_t>(kept >> shift);
}

size_t ProcessingTimeHistogram::ShiftOf(size_t bucket) {
  return bucket < (size_t{2} << kSubBucketBits) ? 0 : (bucket >> kSubBucketBits) - 1;
}

uint64_t ProcessingTimeHistogram::LowestOf(size_t bucket) {
  const size_t shift = ShiftOf(bucket);
  return static_cast<uint64_t>(bucket - (shift << kSubBucketBits)) << shift;
}

void ProcessingTimeHistogram::Add(uint64_t nanoseconds) {
  std::lock_guard<std::mutex> guard(lock_);
  ++counts_[BucketOf(nanoseconds)];
  ++frames_;
  worst_ = std::max(worst_, nanoseconds);
}

ProcessingTimes ProcessingTimeHistogram::Summary() const {
  std::lock_guard<std::mutex> guard(lock_);
  ProcessingTimes times{frames_, 0, worst_};
  if (frames_ == 0) return times;
  const uint64_t middle = (frames_ + 1) / 2;  // counted from 1
  uint64_t seen = 0;
  size_t bucket = 0;
  for (; seen + counts_[bucket] < middle; ++bucket) seen += counts_[bucket];
  const uint64_t width = uint64_t{1} << ShiftOf(bucket);
  times.medianNs = std::min(LowestOf(bucket) + width / 2, worst_);
  return times;
}

}  // namespace platform
