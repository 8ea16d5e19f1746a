// The machine's clock, on the host's monotonic clock; system time keeps a fixed offset from it.
#include "platform/kernel/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform {
namespace {

const std::chrono::steady_clock::time_point g_epoch = std::chrono::steady_clock::now();

// 100 ns intervals between 1601-01-01 and 1970-01-01 (the Unix epoch).
constexpr int64_t kUnixEpochAsSystemTime = 116444736000000000LL;

// The host's wall clock, read once when the machine's clock starts.
const int64_t g_systemTimeOrigin =
    kUnixEpochAsSystemTime +
    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count() /
        100;

// Deadlines beyond this (about 146 years) are waited for in steps, so that the host time never overflows.
constexpr int64_t kLongestStep = INT64_MAX / 200;

std::chrono::steady_clock::time_point HostTimeOf(int64_t time100ns) {
  return g_epoch + std::chrono::nanoseconds(std::min(time100ns, kLongestStep) * 100);
}

}  // namespace

int64_t Now100ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - g_epoch).count() / 100;
}

void SleepUntil100ns(int64_t deadline) {
  while (Now100ns() < deadline) std::this_thread::sleep_until(HostTimeOf(deadline));
}

int64_t SystemTimeOrigin100ns() { return g_systemTimeOrigin; }

int64_t DeadlineOfDueTime(int64_t dueTime) {
  return dueTime < 0 ? Now100ns() - dueTime : dueTime - g_systemTimeOrigin;
}

bool WaitUntil100ns(std::condition_variable& cv, std::unique_lock<std::mutex>& held, int64_t deadline) {
  if (deadline == kNoDeadline) {
    cv.wait(held);
    return true;
  }
  if (Now100ns() >= deadline) return false;
  cv.wait_until(held, HostTimeOf(deadline));
  return Now100ns() < deadline;
}

}  // namespace platform
