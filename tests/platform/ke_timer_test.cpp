// Kernel timers: periodic DPC ticks, due times, timers as waitable objects, resolution requests, and misuse.
#include <gtest/gtest.h>

#include <ntddk.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/pool.h"
#include "platform/kernel/timer_resolution.h"
#include "tests/support/wait_until.h"
#include "tests/platform/test_board.h"

namespace {

using test_support::WaitUntil;

LARGE_INTEGER Relative100ns(LONGLONG interval) {
  LARGE_INTEGER due;
  due.QuadPart = -interval;
  return due;
}

struct Ticker {
  KTIMER timer;
  KDPC dpc;
  std::atomic<int> ticks{0};
  std::atomic<KIRQL> irql{PASSIVE_LEVEL};
  Ticker() {
    KeInitializeTimer(&timer);
    KeInitializeDpc(&dpc, Tick, this);
  }
  static void Tick(PKDPC, PVOID context, PVOID, PVOID) {
    auto* self = static_cast<Ticker*>(context);
    self->irql = KeGetCurrentIrql();
    ++self->ticks;
  }
  // The stop sequence drivers use: after it no tick is queued or running.
  void Stop() {
    KeCancelTimer(&timer);
    KeRemoveQueueDpc(&dpc);
    KeFlushQueuedDpcs();
  }
};

TEST(Timer, PeriodicTimerTicksThroughItsDpcUntilCancelled) {
  Ticker ticker;
  EXPECT_FALSE(KeSetTimerEx(&ticker.timer, Relative100ns(10000), 2, &ticker.dpc));
  ASSERT_TRUE(WaitUntil([&] { return ticker.ticks >= 3; }));
  EXPECT_EQ(ticker.irql, DISPATCH_LEVEL);
  EXPECT_TRUE(KeCancelTimer(&ticker.timer));
  KeRemoveQueueDpc(&ticker.dpc);
  KeFlushQueuedDpcs();
  int stopped = ticker.ticks;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // ten periods
  EXPECT_EQ(ticker.ticks, stopped);
  EXPECT_FALSE(KeCancelTimer(&ticker.timer));
}

TEST(Timer, SettingATimerThatIsSetReplacesItsDueTime) {
  Ticker ticker;
  EXPECT_FALSE(KeSetTimer(&ticker.timer, Relative100ns(600000000), &ticker.dpc));  // a minute away
  EXPECT_TRUE(KeSetTimer(&ticker.timer, Relative100ns(10000), &ticker.dpc));
  ASSERT_TRUE(WaitUntil([&] { return ticker.ticks == 1; }));
  EXPECT_FALSE(KeCancelTimer(&ticker.timer));  // a one-shot timer is no longer set once it fired
  ticker.Stop();
}

TEST(Timer, AbsoluteDueTimeIsASystemTime) {
  KTIMER timer;
  KeInitializeTimer(&timer);
  LARGE_INTEGER due;
  KeQuerySystemTime(&due);
  due.QuadPart += 100000;  // 10 ms from now
  KeSetTimer(&timer, due, nullptr);
  EXPECT_EQ(KeWaitForSingleObject(&timer, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
  LARGE_INTEGER now;
  KeQuerySystemTime(&now);
  EXPECT_GE(now.QuadPart, due.QuadPart);
}

TEST(Timer, NotificationTimerStaysSignalledAndSynchronizationTimerResets) {
  LARGE_INTEGER poll{};
  KTIMER notification, synchronization;
  KeInitializeTimerEx(&notification, NotificationTimer);
  KeInitializeTimerEx(&synchronization, SynchronizationTimer);
  KeSetTimer(&notification, Relative100ns(10000), nullptr);
  KeSetTimer(&synchronization, Relative100ns(10000), nullptr);
  EXPECT_EQ(KeWaitForSingleObject(&notification, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
  EXPECT_EQ(KeWaitForSingleObject(&synchronization, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
  EXPECT_TRUE(KeReadStateTimer(&notification));
  EXPECT_EQ(KeWaitForSingleObject(&notification, Executive, KernelMode, FALSE, &poll), STATUS_SUCCESS);
  EXPECT_EQ(KeWaitForSingleObject(&synchronization, Executive, KernelMode, FALSE, &poll), STATUS_TIMEOUT);
  // Setting it again clears the signal until it falls due.
  KeSetTimer(&notification, Relative100ns(600000000), nullptr);
  EXPECT_FALSE(KeReadStateTimer(&notification));
  KeCancelTimer(&notification);
}

TEST(TimerResolution, RequestsArePairedAndGrantedWithinLimits) {
  ULONG granted = ExSetTimerResolution(10000, TRUE);
  EXPECT_LE(granted, 10000u);
  EXPECT_EQ(platform::OutstandingTimerResolutionRequests(), 1);
  ExSetTimerResolution(10000, FALSE);
  EXPECT_EQ(platform::OutstandingTimerResolutionRequests(), 0);
}

TEST(TimerDeathTest, TimersLeftSetWhereTheyMustNotBeStopTheMachine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto* timer = static_cast<PKTIMER>(ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(KTIMER), 'miTT'));
        KeInitializeTimer(timer);
        KeSetTimer(timer, Relative100ns(600000000), nullptr);
        ExFreePoolWithTag(timer, 'miTT');
      },
      "STOP 0x000000C7.*freeing memory that holds a timer that is set");
  EXPECT_DEATH(
      {
        KTIMER timer;
        KeInitializeTimer(&timer);
        KeSetTimer(&timer, Relative100ns(600000000), nullptr);
        KeInitializeTimer(&timer);
      },
      "STOP 0x000000C7.*re-initialising a timer that is set");
  EXPECT_DEATH(
      {
        platform_test::TestBoard board({});
        platform::Machine machine(platform_test::BareDriverEntry);
        platform::DeviceNode* node = machine.Plug(board);
        static KTIMER timer;
        {
          platform::PoolOwnerScope charge(node);
          KeInitializeTimer(&timer);
        }
        KeSetTimer(&timer, Relative100ns(600000000), nullptr);
        machine.Remove(node);
      },
      "STOP 0x000000C7.*a timer of the device is still set after Remove");
  EXPECT_DEATH(ExSetTimerResolution(10000, FALSE), "releasing a resolution never requested");
}

}  // namespace
