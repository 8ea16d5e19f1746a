// System and I/O work items: run at PASSIVE_LEVEL, charged to their queuer, and misuse of queued items stopped.
#include <gtest/gtest.h>

#include <ntddk.h>

#include <atomic>

#include "platform/kernel/pool.h"
#include "tests/support/wait_until.h"

namespace {

using test_support::WaitUntil;

struct Calls {
  std::atomic<int> count{0};
  std::atomic<KIRQL> irql{HIGH_LEVEL};
  std::atomic<PVOID> device{nullptr};
  void* block = nullptr;
};

void ExRoutine(PVOID parameter) {
  auto* run = static_cast<Calls*>(parameter);
  run->irql = KeGetCurrentIrql();
  run->block = ExAllocatePoolWithTag(NonPagedPoolNx, 8, 'kWTT');
  ++run->count;
}

void IoRoutine(PDEVICE_OBJECT device, PVOID context) {
  auto* run = static_cast<Calls*>(context);
  run->irql = KeGetCurrentIrql();
  run->device = device;
  ++run->count;
}

TEST(WorkItem, QueuedFromDispatchRunsAtPassiveChargedToTheQueuer) {
  int owner = 0;
  Calls run;
  WORK_QUEUE_ITEM item;
  ExInitializeWorkItem(&item, ExRoutine, &run);
  {
    platform::PoolOwnerScope charge(&owner);
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    ExQueueWorkItem(&item, DelayedWorkQueue);
    KeLowerIrql(old);
  }
  ASSERT_TRUE(WaitUntil([&] { return run.count == 1; }));
  EXPECT_EQ(run.irql, PASSIVE_LEVEL);
  EXPECT_EQ(platform::OutstandingPoolOf(&owner).size(), 1u);
  ExFreePool(run.block);
}

TEST(WorkItem, IoWorkItemPassesItsDeviceAndCanBeQueuedAgainOnceItRan) {
  DEVICE_OBJECT device{};
  Calls run;
  PIO_WORKITEM item = IoAllocateWorkItem(&device);
  ASSERT_NE(item, nullptr);
  IoQueueWorkItem(item, IoRoutine, DelayedWorkQueue, &run);
  ASSERT_TRUE(WaitUntil([&] { return run.count == 1; }));
  IoQueueWorkItem(item, IoRoutine, DelayedWorkQueue, &run);
  ASSERT_TRUE(WaitUntil([&] { return run.count == 2; }));
  EXPECT_EQ(run.irql, PASSIVE_LEVEL);
  EXPECT_EQ(run.device, &device);
  IoFreeWorkItem(item);
}

// Occupies every worker until its event is set, so that items queued meanwhile stay queued.
void Park(PVOID event) { KeWaitForSingleObject(event, Executive, KernelMode, FALSE, nullptr); }

void ParkAllWorkers() {
  static KEVENT never;
  static WORK_QUEUE_ITEM parked[16];
  KeInitializeEvent(&never, NotificationEvent, FALSE);
  for (WORK_QUEUE_ITEM& item : parked) {
    ExInitializeWorkItem(&item, Park, &never);
    ExQueueWorkItem(&item, DelayedWorkQueue);
  }
}

void ReturnRaised(PVOID) {
  KIRQL old;
  KeRaiseIrql(DISPATCH_LEVEL, &old);
}

TEST(WorkItemDeathTest, MisuseStopsTheMachine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ParkAllWorkers();
        static WORK_QUEUE_ITEM item;
        ExInitializeWorkItem(&item, ExRoutine, nullptr);
        ExQueueWorkItem(&item, DelayedWorkQueue);
        ExQueueWorkItem(&item, DelayedWorkQueue);
      },
      "STOP 0x000000E4.*already queued");
  EXPECT_DEATH(
      {
        ParkAllWorkers();
        static DEVICE_OBJECT device;
        PIO_WORKITEM item = IoAllocateWorkItem(&device);
        IoQueueWorkItem(item, IoRoutine, DelayedWorkQueue, nullptr);
        IoFreeWorkItem(item);
      },
      "STOP 0x000000E4.*IoFreeWorkItem: freeing a work item that is still queued");
  EXPECT_DEATH(
      {
        static WORK_QUEUE_ITEM item;
        ExInitializeWorkItem(&item, ExRoutine, nullptr);
        KIRQL old;
        KeRaiseIrql(HIGH_LEVEL, &old);
        ExQueueWorkItem(&item, DelayedWorkQueue);
      },
      "STOP 0x0000000A.*ExQueueWorkItem");
  EXPECT_DEATH(
      {
        static WORK_QUEUE_ITEM item;
        ExInitializeWorkItem(&item, ReturnRaised, nullptr);
        ExQueueWorkItem(&item, DelayedWorkQueue);
        static KEVENT never;
        KeInitializeEvent(&never, NotificationEvent, FALSE);
        KeWaitForSingleObject(&never, Executive, KernelMode, FALSE, nullptr);
      },
      "STOP 0x000000E1");
}

}  // namespace
