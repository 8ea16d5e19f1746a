// How long the minidriver's processing took for each frame a pin delivered, as the class driver times its passes:
// a histogram of fixed size that answers the median and the worst. Plain types only: the application side reads
// the answer through the bridge (ks_bridge.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace platform {

// Over the frames a pin delivered with data, in nanoseconds per frame; all 0 when it delivered none.
struct ProcessingTimes {
  uint64_t frames = 0;
  uint64_t medianNs = 0;  // of the middle frame (the lower one of an even count)
  uint64_t worstNs = 0;
};

// The same memory however many frames a pin delivers: times below 64 ns are kept exactly, longer ones in 32 buckets
// per power of two (each at most 1/32 of its lower bound wide), up to 2^36 ns (about 69 s), beyond which they share
// the last bucket. The count and the worst are exact; the median is the middle of its bucket (never above the
// worst), so below 2^36 ns within 1/64 of the true one. Frames of one pin are added by its filter's passes while an
// application may read the answer: both take the lock.
class ProcessingTimeHistogram {
 public:
  void Add(uint64_t nanoseconds);
  ProcessingTimes Summary() const;

 private:
  static constexpr unsigned kSubBucketBits = 5;
  static constexpr unsigned kTopBits = 36;
  // The bucket of 2^kTopBits - 1, the largest time told apart, is the last.
  static constexpr size_t kBuckets = ((kTopBits - kSubBucketBits) << kSubBucketBits) + (1u << kSubBucketBits);

  static size_t BucketOf(uint64_t nanoseconds);
  static size_t ShiftOf(size_t bucket);  // log2 of the bucket's width
  static uint64_t LowestOf(size_t bucket);

  mutable std::mutex lock_;
  std::array<uint64_t, kBuckets> counts_{};
  uint64_t frames_ = 0;
  uint64_t worst_ = 0;
};

}  // namespace platform
