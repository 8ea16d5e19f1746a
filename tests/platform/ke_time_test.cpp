// Time: the performance counter and its wrap knob, stalls, and system time against interrupt time.
#include <gtest/gtest.h>

#include <ntddk.h>

#include "platform/kernel/clock.h"
#include "platform/kernel/performance_counter.h"

namespace {

TEST(PerformanceCounter, WrapKnobBringsTheLowPartsWrapCloseAndBusyWaitsRunAcrossIt) {
  LARGE_INTEGER frequency;
  LARGE_INTEGER before = KeQueryPerformanceCounter(&frequency);
  EXPECT_EQ(frequency.QuadPart, platform::kPerformanceFrequency);
  int64_t knobFrom = platform::Now100ns();
  platform::WrapPerformanceCounterLowPartIn(5000);  // 500 us away
  LARGE_INTEGER near = KeQueryPerformanceCounter(nullptr);
  int64_t knobUntil = platform::Now100ns();
  EXPECT_GT(near.QuadPart, before.QuadPart);
  // The wrap is 5000 counts after the moment the knob took effect, between knobFrom and knobUntil.
  LONGLONG wrapAt = (near.QuadPart + 5000) & ~0xFFFFFFFFLL;
  EXPECT_LE(near.QuadPart + 5000 - wrapAt, knobUntil - knobFrom);

  // A 2 ms busy wait on counter differences runs straight across the wrap.
  LARGE_INTEGER now;
  do now = KeQueryPerformanceCounter(nullptr);
  while ((now.QuadPart - near.QuadPart) * 10000000 < 20000 * frequency.QuadPart);
  EXPECT_EQ(now.HighPart, static_cast<LONG>(wrapAt >> 32));
}

TEST(Stall, KeStallExecutionProcessorSpinsAtLeastItsTime) {
  KIRQL old;
  KeRaiseIrql(HIGH_LEVEL, &old);  // allowed at any IRQL
  LARGE_INTEGER before = KeQueryPerformanceCounter(nullptr);
  KeStallExecutionProcessor(100);
  LARGE_INTEGER after = KeQueryPerformanceCounter(nullptr);
  KeLowerIrql(old);
  EXPECT_GE(after.QuadPart - before.QuadPart, 1000);
}

TEST(SystemTime, RunsOnTheSameClockAsInterruptTime) {
  LARGE_INTEGER system1, system2;
  KeQuerySystemTime(&system1);
  ULONGLONG interrupt = KeQueryInterruptTime();
  KeQuerySystemTime(&system2);
  // System time is interrupt time plus a fixed origin somewhere after the year 2020.
  LONGLONG origin = system1.QuadPart - static_cast<LONGLONG>(interrupt);
  EXPECT_GT(origin, 132223104000000000LL);
  EXPECT_LE(system1.QuadPart, system2.QuadPart);
  EXPECT_LE(system2.QuadPart - static_cast<LONGLONG>(interrupt), origin + (system2.QuadPart - system1.QuadPart));
}

}  // namespace
