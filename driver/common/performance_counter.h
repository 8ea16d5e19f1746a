// Converting performance-counter readings (KeQueryPerformanceCounter) to 100 ns units.
#pragma once

#include "driver/common/kernel.h"

// Performance-counter ticks to 100 ns units, by quotient and remainder so the result grows steadily with the counter
// (no jump when its low 32 bits wrap).
inline LONGLONG CounterTo100ns(LONGLONG counter, LONGLONG frequency) {
  return counter / frequency * 10000000 + counter % frequency * 10000000 / frequency;
}
