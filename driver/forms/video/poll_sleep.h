// The 1 ms sleep of the calling thread that the video forms' drains poll with.
#pragma once

#include "driver/common/kernel.h"

namespace forms {

constexpr LONGLONG kOneMillisecond = -10000;  // relative, in 100 ns units

inline void SleepOneMillisecond() {
  LARGE_INTEGER interval;
  interval.QuadPart = kOneMillisecond;
  KeDelayExecutionThread(KernelMode, FALSE, &interval);
}

}  // namespace forms
