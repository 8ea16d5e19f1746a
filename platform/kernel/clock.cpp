// The machine's clock, on the host's monotonic clock.
#include "platform/kernel/clock.h"

#include <chrono>
#include <thread>

namespace platform {
namespace {

const std::chrono::steady_clock::time_point g_epoch = std::chrono::steady_clock::now();

}  // namespace

int64_t Now100ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - g_epoch).count() / 100;
}

void SleepUntil100ns(int64_t deadline) {
  std::this_thread::sleep_until(g_epoch + std::chrono::nanoseconds(deadline * 100));
}

}  // namespace platform
