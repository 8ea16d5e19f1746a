// The machine's one clock: the performance counter, system time, timers, waits and sleeps all read it.
#pragma once

#include <cstdint>

namespace platform {

// Monotonic time since the machine's clock started, in 100 ns units.
int64_t Now100ns();
// Blocks the calling thread until Now100ns() >= deadline (returns at once when it already is).
void SleepUntil100ns(int64_t deadline);

}  // namespace platform
