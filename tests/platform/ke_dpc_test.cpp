// DPCs: queued once, run at DISPATCH_LEVEL with their arguments, removed, flushed, and misuse stopped.
#include <gtest/gtest.h>

#include <ntddk.h>

#include <atomic>
#include <thread>

#include "platform/kernel/pool.h"
#include "tests/support/wait_until.h"

namespace {

using test_support::WaitUntil;

// Holds the DPC thread until released, so that DPCs queued meanwhile stay queued.
struct Blocker {
  KDPC dpc;
  std::atomic<bool> running{false};
  std::atomic<bool> released{false};

  Blocker() { KeInitializeDpc(&dpc, Run, this); }
  void Engage() {
    KeInsertQueueDpc(&dpc, nullptr, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return running.load(); }));
  }
  void Release() { released = true; }
  static void Run(PKDPC, PVOID context, PVOID, PVOID) {
    auto* self = static_cast<Blocker*>(context);
    self->running = true;
    while (!self->released) {
    }
  }
};

struct Recorder {
  KDPC dpc;
  std::atomic<int> runs{0};
  std::atomic<KIRQL> irql{PASSIVE_LEVEL};
  std::atomic<PVOID> argument1{nullptr}, argument2{nullptr};

  Recorder() { KeInitializeDpc(&dpc, Run, this); }
  static void Run(PKDPC, PVOID context, PVOID a1, PVOID a2) {
    auto* self = static_cast<Recorder*>(context);
    self->irql = KeGetCurrentIrql();
    self->argument1 = a1;
    self->argument2 = a2;
    ++self->runs;
  }
};

TEST(Dpc, InsertedTwiceWhileQueuedRunsOnceWithTheFirstArguments) {
  Blocker blocker;
  Recorder recorder;
  blocker.Engage();
  int a = 1, b = 2, c = 3;
  EXPECT_TRUE(KeInsertQueueDpc(&recorder.dpc, &a, &b));
  EXPECT_FALSE(KeInsertQueueDpc(&recorder.dpc, &c, &c));
  blocker.Release();
  KeFlushQueuedDpcs();
  EXPECT_EQ(recorder.runs, 1);
  EXPECT_EQ(recorder.irql, DISPATCH_LEVEL);
  EXPECT_EQ(recorder.argument1, &a);
  EXPECT_EQ(recorder.argument2, &b);
  // Once it has run it can be queued again.
  EXPECT_TRUE(KeInsertQueueDpc(&recorder.dpc, &c, nullptr));
  KeFlushQueuedDpcs();
  EXPECT_EQ(recorder.runs, 2);
}

TEST(Dpc, InsertIsAllowedAtHighLevel) {
  Recorder recorder;
  KIRQL old;
  KeRaiseIrql(HIGH_LEVEL, &old);
  EXPECT_TRUE(KeInsertQueueDpc(&recorder.dpc, nullptr, nullptr));
  KeLowerIrql(old);
  KeFlushQueuedDpcs();
  EXPECT_EQ(recorder.runs, 1);
}

// As on a processor, whose DPCs run only when its IRQL drops: a DPC an interrupt routine queues never runs before
// the routine has returned. A DPC queued later from another thread runs meanwhile.
TEST(Dpc, QueuedAboveDispatchLevelItRunsOnlyOnceTheQueuingThreadIsBackAtDispatchLevel) {
  Recorder queuedHigh, queuedLater;
  KIRQL old;
  KeRaiseIrql(HIGH_LEVEL, &old);
  EXPECT_TRUE(KeInsertQueueDpc(&queuedHigh.dpc, nullptr, nullptr));
  std::thread([&] { KeInsertQueueDpc(&queuedLater.dpc, nullptr, nullptr); }).join();
  EXPECT_TRUE(WaitUntil([&] { return queuedLater.runs.load() == 1; }));
  EXPECT_EQ(queuedHigh.runs, 0);
  KeLowerIrql(old);
  KeFlushQueuedDpcs();
  EXPECT_EQ(queuedHigh.runs, 1);
}

TEST(Dpc, RemovedBeforeItRanNeverRuns) {
  Blocker blocker;
  Recorder recorder;
  blocker.Engage();
  ASSERT_TRUE(KeInsertQueueDpc(&recorder.dpc, nullptr, nullptr));
  EXPECT_TRUE(KeRemoveQueueDpc(&recorder.dpc));
  EXPECT_FALSE(KeRemoveQueueDpc(&recorder.dpc));
  blocker.Release();
  KeFlushQueuedDpcs();
  EXPECT_EQ(recorder.runs, 0);
}

struct Slow {
  KDPC dpc;
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  static void Run(PKDPC, PVOID context, PVOID, PVOID) {
    auto* self = static_cast<Slow*>(context);
    self->started = true;
    KeStallExecutionProcessor(20000);
    self->finished = true;
  }
};

TEST(Dpc, FlushWaitsForADpcThatIsAlreadyRunning) {
  Slow slow;
  KeInitializeDpc(&slow.dpc, Slow::Run, &slow);
  KeInsertQueueDpc(&slow.dpc, nullptr, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return slow.started.load(); }));
  KeFlushQueuedDpcs();
  EXPECT_TRUE(slow.finished);
}

struct Allocating {
  KDPC dpc;
  void* block = nullptr;
  static void Run(PKDPC, PVOID context, PVOID, PVOID) {
    static_cast<Allocating*>(context)->block = ExAllocatePoolWithTag(NonPagedPoolNx, 16, 'cpDT');
  }
};

TEST(Dpc, PoolItAllocatesIsChargedToWhoeverInitialisedIt) {
  int owner = 0;
  Allocating allocating;
  {
    platform::PoolOwnerScope charge(&owner);
    KeInitializeDpc(&allocating.dpc, Allocating::Run, &allocating);
  }
  KeInsertQueueDpc(&allocating.dpc, nullptr, nullptr);
  KeFlushQueuedDpcs();
  ASSERT_NE(allocating.block, nullptr);
  EXPECT_EQ(platform::OutstandingPoolOf(&owner).size(), 1u);
  ExFreePool(allocating.block);
}

void ReturnRaised(PKDPC, PVOID, PVOID, PVOID) {
  KIRQL old;
  KeRaiseIrql(HIGH_LEVEL, &old);
}

TEST(DpcDeathTest, MisuseStopsTheMachine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Blocker blocker;
        Recorder recorder;
        blocker.Engage();
        KeInsertQueueDpc(&recorder.dpc, nullptr, nullptr);
        KeInitializeDpc(&recorder.dpc, Recorder::Run, &recorder);
      },
      "STOP 0x000000C7.*KeInitializeDpc: re-initialising a DPC that is queued");
  EXPECT_DEATH(
      {
        Blocker blocker;
        blocker.Engage();
        auto* dpc = static_cast<PKDPC>(ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(KDPC), 'cpDT'));
        KeInitializeDpc(dpc, Recorder::Run, nullptr);
        KeInsertQueueDpc(dpc, nullptr, nullptr);
        ExFreePoolWithTag(dpc, 'cpDT');
      },
      "STOP 0x000000C7.*freeing memory that holds a queued DPC");
  EXPECT_DEATH(
      {
        auto* dpc = static_cast<PKDPC>(ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(KDPC), 'cpDT'));
        KeInsertQueueDpc(dpc, nullptr, nullptr);  // fresh pool: never initialised
      },
      "STOP 0x000000C7.*never initialised");
  EXPECT_DEATH(
      {
        KIRQL old;
        KeRaiseIrql(DISPATCH_LEVEL, &old);
        KeFlushQueuedDpcs();
      },
      "STOP 0x0000000A.*KeFlushQueuedDpcs");
  EXPECT_DEATH(
      {
        KDPC dpc;
        KeInitializeDpc(&dpc, ReturnRaised, nullptr);
        KeInsertQueueDpc(&dpc, nullptr, nullptr);
        KeFlushQueuedDpcs();
      },
      "STOP 0x000000C8.*DPC routine");
}

}  // namespace
