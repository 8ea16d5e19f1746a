// Events and waits: both event types, time-outs, several objects, delays, and the IRQL rules of waiting.
#include <gtest/gtest.h>

#include <ntddk.h>

#include <atomic>
#include <thread>

#include "platform/kernel/clock.h"
#include "tests/support/wait_until.h"

namespace {

using test_support::WaitUntil;

LARGE_INTEGER Relative100ns(LONGLONG interval) {
  LARGE_INTEGER due;
  due.QuadPart = -interval;
  return due;
}

NTSTATUS WaitForever(PKEVENT event) { return KeWaitForSingleObject(event, Executive, KernelMode, FALSE, nullptr); }

TEST(Event, SynchronizationEventReleasesOneWaiterAndResets) {
  KEVENT event;
  KeInitializeEvent(&event, SynchronizationEvent, FALSE);
  std::atomic<int> released{0};
  std::thread first([&] { if (WaitForever(&event) == STATUS_SUCCESS) ++released; });
  std::thread second([&] { if (WaitForever(&event) == STATUS_SUCCESS) ++released; });
  EXPECT_EQ(KeSetEvent(&event, IO_NO_INCREMENT, FALSE), 0);
  ASSERT_TRUE(WaitUntil([&] { return released == 1; }));
  EXPECT_EQ(KeReadStateEvent(&event), 0);  // consumed by the waiter it released
  KeSetEvent(&event, IO_NO_INCREMENT, FALSE);
  first.join();
  second.join();
  EXPECT_EQ(released, 2);
  EXPECT_EQ(KeReadStateEvent(&event), 0);
}

TEST(Event, NotificationEventReleasesEveryWaiterAndStaysSet) {
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  std::thread waiters[3];
  for (auto& waiter : waiters) waiter = std::thread([&] { EXPECT_EQ(WaitForever(&event), STATUS_SUCCESS); });
  KeSetEvent(&event, IO_NO_INCREMENT, FALSE);
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(KeReadStateEvent(&event), 1);
  EXPECT_EQ(WaitForever(&event), STATUS_SUCCESS);
  EXPECT_EQ(KeResetEvent(&event), 1);
  EXPECT_EQ(KeReadStateEvent(&event), 0);
  KeSetEvent(&event, IO_NO_INCREMENT, FALSE);
  KeClearEvent(&event);
  EXPECT_EQ(KeReadStateEvent(&event), 0);
}

TEST(Wait, TimeoutsRelativeAbsoluteAndZero) {
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  LARGE_INTEGER relative = Relative100ns(20000);  // 2 ms
  int64_t before = platform::Now100ns();
  EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &relative), STATUS_TIMEOUT);
  EXPECT_GE(platform::Now100ns() - before, 20000);
  LARGE_INTEGER past;
  KeQuerySystemTime(&past);
  EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &past), STATUS_TIMEOUT);
  // A zero time-out only tests the object, which is allowed at DISPATCH_LEVEL.
  LARGE_INTEGER zero{};
  KIRQL old;
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &zero), STATUS_TIMEOUT);
  KeSetEvent(&event, IO_NO_INCREMENT, FALSE);
  EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &zero), STATUS_SUCCESS);
  KeLowerIrql(old);
}

TEST(Wait, SignalArrivingDuringATimedWaitEndsIt) {
  KEVENT event;
  KeInitializeEvent(&event, SynchronizationEvent, FALSE);
  std::thread setter([&] { KeSetEvent(&event, IO_NO_INCREMENT, FALSE); });
  LARGE_INTEGER minute = Relative100ns(600000000);
  EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &minute), STATUS_SUCCESS);
  setter.join();
}

TEST(Wait, MultipleObjectsAnyAndAll) {
  KEVENT a, b;
  KeInitializeEvent(&a, SynchronizationEvent, FALSE);
  KeInitializeEvent(&b, NotificationEvent, FALSE);
  PVOID objects[] = {&a, &b};
  LARGE_INTEGER zero{};
  KeSetEvent(&b, IO_NO_INCREMENT, FALSE);
  EXPECT_EQ(KeWaitForMultipleObjects(2, objects, WaitAny, Executive, KernelMode, FALSE, &zero, nullptr), STATUS_WAIT_1);
  EXPECT_EQ(KeWaitForMultipleObjects(2, objects, WaitAll, Executive, KernelMode, FALSE, &zero, nullptr),
            STATUS_TIMEOUT);
  KeSetEvent(&a, IO_NO_INCREMENT, FALSE);
  EXPECT_EQ(KeWaitForMultipleObjects(2, objects, WaitAll, Executive, KernelMode, FALSE, &zero, nullptr),
            STATUS_WAIT_0);
  EXPECT_EQ(KeReadStateEvent(&a), 0);  // the synchronization event was consumed by the wait
  EXPECT_EQ(KeReadStateEvent(&b), 1);
}

// A worker that waits on a wake event and on several frame events relies on this: a blocked WaitAny ends at the
// first signal, reports which object ended it, and takes only that object's signal; of several signalled objects
// the lowest index wins.
TEST(Wait, AnyEndsAtTheFirstSignalAndTakesOnlyTheObjectItReports) {
  KEVENT wake, frame;
  KeInitializeEvent(&wake, SynchronizationEvent, FALSE);
  KeInitializeEvent(&frame, SynchronizationEvent, FALSE);
  PVOID objects[] = {&wake, &frame};
  std::atomic<NTSTATUS> blocked{STATUS_PENDING};
  std::thread waiter([&] {
    blocked = KeWaitForMultipleObjects(2, objects, WaitAny, Executive, KernelMode, FALSE, nullptr, nullptr);
  });
  KeSetEvent(&frame, IO_NO_INCREMENT, FALSE);
  waiter.join();
  EXPECT_EQ(blocked.load(), STATUS_WAIT_1);
  EXPECT_EQ(KeReadStateEvent(&frame), 0);
  EXPECT_EQ(KeReadStateEvent(&wake), 0);

  KeSetEvent(&frame, IO_NO_INCREMENT, FALSE);
  KeSetEvent(&wake, IO_NO_INCREMENT, FALSE);
  LARGE_INTEGER zero{};
  EXPECT_EQ(KeWaitForMultipleObjects(2, objects, WaitAny, Executive, KernelMode, FALSE, &zero, nullptr), STATUS_WAIT_0);
  EXPECT_EQ(KeReadStateEvent(&frame), 1) << "a signal the wait did not report stays for the next wait";
  EXPECT_EQ(KeWaitForMultipleObjects(2, objects, WaitAny, Executive, KernelMode, FALSE, &zero, nullptr), STATUS_WAIT_1);
  EXPECT_EQ(KeWaitForMultipleObjects(2, objects, WaitAny, Executive, KernelMode, FALSE, &zero, nullptr),
            STATUS_TIMEOUT);
}

TEST(Delay, RelativeDelayLastsAtLeastItsInterval) {
  LARGE_INTEGER interval = Relative100ns(20000);
  int64_t before = platform::Now100ns();
  EXPECT_EQ(KeDelayExecutionThread(KernelMode, FALSE, &interval), STATUS_SUCCESS);
  EXPECT_GE(platform::Now100ns() - before, 20000);
}

TEST(WaitDeathTest, WaitingOrSignallingTooHighStopsTheMachine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    KIRQL irql;
    void (*call)();
    const char* report;
  };
  static KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  const Case cases[] = {
      {DISPATCH_LEVEL, [] { WaitForever(&event); }, "STOP 0x0000000A.*KeWaitForSingleObject"},
      {DISPATCH_LEVEL,
       [] {
         LARGE_INTEGER interval = Relative100ns(10);
         KeDelayExecutionThread(KernelMode, FALSE, &interval);
       },
       "STOP 0x0000000A.*KeDelayExecutionThread"},
      {HIGH_LEVEL, [] { KeSetEvent(&event, IO_NO_INCREMENT, FALSE); }, "STOP 0x0000000A.*KeSetEvent"},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH(
        {
          KIRQL old;
          KeRaiseIrql(c.irql, &old);
          c.call();
        },
        c.report);
  }
  EXPECT_DEATH(
      {
        auto* fresh = static_cast<PKEVENT>(ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(KEVENT), 'tvEW'));
        WaitForever(fresh);
      },
      "not an initialised event or timer");
  EXPECT_DEATH(
      {
        KEVENT events[4];
        PVOID objects[4];
        for (int i = 0; i < 4; ++i) {
          KeInitializeEvent(&events[i], NotificationEvent, FALSE);
          objects[i] = &events[i];
        }
        KeWaitForMultipleObjects(4, objects, WaitAny, Executive, KernelMode, FALSE, nullptr, nullptr);
      },
      "STOP 0x0000000C");
}

}  // namespace
