// Exact division of 32-bit sums by a fixed area, by multiplication with a 64-bit reciprocal.
#pragma once

#include <stdint.h>

namespace imaging {

// For a divisor d >= 2, magic = floor(2^64 / d) + 1 exceeds 2^64 / d by less than d / 2^64, so the high 64 bits of
// n x magic are floor(n / d) for every n below 2^32.
class AreaDivider {
 public:
  explicit AreaDivider(uint32_t divisor) : divisor_(divisor), magic_(divisor >= 2 ? ~uint64_t{0} / divisor + 1 : 0) {}

  uint32_t Divide(uint32_t n) const {
    if (divisor_ < 2) return n;
    return static_cast<uint32_t>((static_cast<unsigned __int128>(n) * magic_) >> 64);
  }

  // (sum + divisor / 2) / divisor: the average rounded half up.
  uint8_t Average(uint32_t sum) const { return static_cast<uint8_t>(Divide(sum + divisor_ / 2)); }

 private:
  uint32_t divisor_;
  uint64_t magic_;
};

}  // namespace imaging
