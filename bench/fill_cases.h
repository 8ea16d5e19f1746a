// Whole frame fills through the driver's reference fill, one case per output format and size: a captured frame
// decoded from the board's transport, adjusted, scaled where the sizes differ and converted, as a pin's processing
// pass makes a frame.
#pragma once

#include <vector>

#include "bench/timed_case.h"

namespace imaging_bench {

// Each counts its output frame, the one its memcpy yardstick copies.
std::vector<TimedCase> FillCases();

}  // namespace imaging_bench
