// The performance counter's frequency and the test knob that moves the counter close to a 32-bit wrap.
#pragma once

#include <cstdint>

namespace platform {

// Counts per second of KeQueryPerformanceCounter: one count per 100 ns of the machine's clock.
constexpr int64_t kPerformanceFrequency = 10'000'000;

// Moves the counter forward (never back) so that its low 32 bits wrap to 0 after `counts` more counts.
void WrapPerformanceCounterLowPartIn(int64_t counts);

}  // namespace platform
