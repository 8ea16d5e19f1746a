// Ke and HAL time: system and interrupt time, the performance counter and busy waits, all on the machine's clock.
#include <atomic>

#include "nt/hal.h"
#include "nt/ke.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/performance_counter.h"

namespace platform {
namespace {

// Added to Now100ns() to give the performance counter; only ever increased.
std::atomic<int64_t> g_counterOffset{0};

}  // namespace

void WrapPerformanceCounterLowPartIn(int64_t counts) {
  constexpr int64_t kWrap = int64_t{1} << 32;
  int64_t now = Now100ns();
  int64_t current = now + g_counterOffset.load();
  // The first multiple of 2^32 beyond current + counts: the counter jumps ahead and reaches it `counts` later.
  int64_t wrapAt = ((current + counts) / kWrap + 1) * kWrap;
  g_counterOffset.store(wrapAt - counts - now);
}

}  // namespace platform

EXTERN_C void KeQuerySystemTime(PLARGE_INTEGER currentTime) {
  currentTime->QuadPart = platform::SystemTimeOrigin100ns() + platform::Now100ns();
}

EXTERN_C ULONGLONG KeQueryInterruptTime(void) { return static_cast<ULONGLONG>(platform::Now100ns()); }

EXTERN_C LARGE_INTEGER KeQueryPerformanceCounter(PLARGE_INTEGER performanceFrequency) {
  if (performanceFrequency != nullptr) performanceFrequency->QuadPart = platform::kPerformanceFrequency;
  LARGE_INTEGER counter;
  counter.QuadPart = platform::Now100ns() + platform::g_counterOffset.load();
  return counter;
}

EXTERN_C void KeStallExecutionProcessor(ULONG microSeconds) {
  int64_t until = platform::Now100ns() + static_cast<int64_t>(microSeconds) * 10;
  while (platform::Now100ns() < until) {
  }
}
