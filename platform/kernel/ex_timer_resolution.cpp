// Ex: the system timer resolution. The machine's timers already run on the host clock; requests are only counted.
#include <algorithm>
#include <mutex>

#include "nt/ex.h"
#include "platform/kernel/bugcheck.h"
#include "platform/kernel/timer_resolution.h"

namespace platform {
namespace {

// The resolution without requests and the finest one granted, in 100 ns units (15.625 ms and 0.5 ms).
constexpr ULONG kDefaultResolution = 156250;
constexpr ULONG kFinestResolution = 5000;

std::mutex g_lock;
int g_requests = 0;
ULONG g_requested = kDefaultResolution;

}  // namespace

int OutstandingTimerResolutionRequests() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_requests;
}

}  // namespace platform

EXTERN_C ULONG ExSetTimerResolution(ULONG desiredTime, BOOLEAN setResolution) {
  std::lock_guard<std::mutex> guard(platform::g_lock);
  if (setResolution) {
    ++platform::g_requests;
    platform::g_requested = std::clamp(std::min(desiredTime, platform::g_requested), platform::kFinestResolution,
                                       platform::kDefaultResolution);
    return platform::g_requested;
  }
  if (platform::g_requests == 0)
    platform::BugCheck(platform::kPlatformMisuse, "ExSetTimerResolution", "releasing a resolution never requested");
  if (--platform::g_requests == 0) platform::g_requested = platform::kDefaultResolution;
  return platform::g_requested;
}
