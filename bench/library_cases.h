// The video processing library's cases, each a routine from a frame of random bytes into an output frame, at
// 1920x1080, 3840x2160 and 4096x2160 and at the sizes the boards' own paths serve.
#pragma once

#include <vector>

#include "bench/timed_case.h"

namespace imaging_bench {

// Each counts the larger of its input and output frames; the conversions and the area downscales have a libyuv
// counterpart.
std::vector<TimedCase> LibraryCases();

}  // namespace imaging_bench
