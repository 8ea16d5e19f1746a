// Converting performance-counter readings (KeQueryPerformanceCounter) to 100 ns units, and busy waits on the counter.
#pragma once

#include "driver/common/kernel.h"

// Performance-counter ticks to 100 ns units, by quotient and remainder so the result grows steadily with the counter
// (no jump when its low 32 bits wrap).
inline LONGLONG CounterTo100ns(LONGLONG counter, LONGLONG frequency) {
  return counter / frequency * 10000000 + counter % frequency * 10000000 / frequency;
}

// Spins for at least `microseconds` on the performance counter; at any IRQL.
inline void BusyWaitUs(ULONG microseconds) {
  LARGE_INTEGER frequency;
  const LONGLONG startCount = KeQueryPerformanceCounter(&frequency).QuadPart;
  if (microseconds == 0) return;
  const LONGLONG start = CounterTo100ns(startCount, frequency.QuadPart);
  const LONGLONG wait = 10LL * microseconds;
  while (CounterTo100ns(KeQueryPerformanceCounter(nullptr).QuadPart, frequency.QuadPart) - start < wait) {
  }
}
