// What the video filters' pacing timers run on: the system time their absolute due times are counted in, the setting
// of a one-shot timer at such a time, and the timer resolution they hold while a stream is paced.
#pragma once

#include "driver/common/kernel.h"

namespace forms::pacing {

constexpr ULONG kTimerResolution = 10000;  // 1 ms in 100 ns units

// 100 ns units since 1601. On x64 mingw-w64 makes KeQuerySystemTime a macro that reads the shared user data page, so
// it is called with the address of a LARGE_INTEGER only.
inline LONGLONG SystemTimeNow() {
  LARGE_INTEGER now;
  KeQuerySystemTime(&now);
  return now.QuadPart;
}

// A positive due time is an absolute system time; a negative one is relative to now.
inline void SetTimerAt(PKTIMER timer, LONGLONG due, PKDPC dpc) {
  LARGE_INTEGER when;
  when.QuadPart = due;
  KeSetTimer(timer, when, dpc);
}

}  // namespace forms::pacing
