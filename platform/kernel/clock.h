// The machine's one clock: the performance counter, system time, timers, waits and sleeps all read it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

// Monotonic time since the machine's clock started, in 100 ns units.
int64_t Now100ns();
// Blocks the calling thread until Now100ns() >= deadline (returns at once when it already is).
void SleepUntil100ns(int64_t deadline);

// System time (100 ns units since 1601-01-01 UTC) runs on the same clock: it is this origin plus Now100ns().
int64_t SystemTimeOrigin100ns();
// The machine time (as Now100ns) at which a kernel due time falls: a negative due time is relative to now, a
// positive one is an absolute system time.
int64_t DeadlineOfDueTime(int64_t dueTime);
// A deadline that never passes.
constexpr int64_t kNoDeadline = INT64_MAX;
// Waits on `cv`, whose mutex `held` holds, until notified or until Now100ns() >= deadline. Returns false when the
// deadline has passed. Spurious wake-ups happen: callers re-check their condition.
bool WaitUntil100ns(std::condition_variable& cv, std::unique_lock<std::mutex>& held, int64_t deadline);

}  // namespace platform
