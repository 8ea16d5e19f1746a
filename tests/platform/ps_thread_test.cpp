// System threads: PASSIVE_LEVEL, PsTerminateSystemThread from any depth, joins through handles, and misuse.
#include <gtest/gtest.h>

#include <ntddk.h>

#include <atomic>

#include "platform/kernel/fault_knobs.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/pool.h"
#include "tests/platform/test_board.h"

namespace {

struct Worker {
  KEVENT go;
  std::atomic<KIRQL> irql{HIGH_LEVEL};
  std::atomic<bool> pastTerminate{false};
  void* block = nullptr;
};

void TerminateFromDeepInside(Worker* worker) {
  PsTerminateSystemThread(STATUS_SUCCESS);
  worker->pastTerminate = true;
}

void WorkerRoutine(PVOID context) {
  auto* worker = static_cast<Worker*>(context);
  worker->irql = KeGetCurrentIrql();
  KeWaitForSingleObject(&worker->go, Executive, KernelMode, FALSE, nullptr);
  worker->block = ExAllocatePoolWithTag(NonPagedPoolNx, 8, 'rhTT');
  TerminateFromDeepInside(worker);
  worker->pastTerminate = true;
}

HANDLE StartThread(PKSTART_ROUTINE routine, PVOID context) {
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, nullptr, OBJ_KERNEL_HANDLE, nullptr, nullptr);
  HANDLE handle = nullptr;
  EXPECT_EQ(PsCreateSystemThread(&handle, THREAD_ALL_ACCESS, &attributes, nullptr, nullptr, routine, context),
            STATUS_SUCCESS);
  return handle;
}

TEST(SystemThread, RunsAtPassiveEndsByTerminateAndIsJoinedThroughItsHandle) {
  int owner = 0;
  Worker worker;
  KeInitializeEvent(&worker.go, NotificationEvent, FALSE);
  HANDLE handle;
  {
    platform::PoolOwnerScope charge(&owner);
    handle = StartThread(WorkerRoutine, &worker);
  }
  LARGE_INTEGER shortWait;
  shortWait.QuadPart = -10000;  // 1 ms: the thread waits for `go`, so it cannot have ended
  EXPECT_EQ(ZwWaitForSingleObject(handle, FALSE, &shortWait), STATUS_TIMEOUT);
  KeSetEvent(&worker.go, IO_NO_INCREMENT, FALSE);
  EXPECT_EQ(ZwWaitForSingleObject(handle, FALSE, nullptr), STATUS_SUCCESS);
  EXPECT_EQ(ZwClose(handle), STATUS_SUCCESS);
  EXPECT_EQ(worker.irql, PASSIVE_LEVEL);
  EXPECT_FALSE(worker.pastTerminate);
  ASSERT_NE(worker.block, nullptr);
  EXPECT_EQ(platform::OutstandingPoolOf(&owner).size(), 1u);
  ExFreePool(worker.block);
}

void ReturnAtOnce(PVOID context) { *static_cast<std::atomic<bool>*>(context) = true; }

TEST(SystemThread, ARoutineThatReturnsEndsItsThreadAndCreationCanFail) {
  std::atomic<bool> ran{false};
  HANDLE handle = StartThread(ReturnAtOnce, &ran);
  EXPECT_EQ(ZwWaitForSingleObject(handle, FALSE, nullptr), STATUS_SUCCESS);
  ZwClose(handle);
  EXPECT_TRUE(ran);

  platform::FailNextSystemThreadCreation();
  handle = nullptr;
  EXPECT_EQ(PsCreateSystemThread(&handle, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr, ReturnAtOnce, &ran),
            STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(ZwWaitForSingleObject(reinterpret_cast<HANDLE>(0x1234), FALSE, nullptr), STATUS_INVALID_HANDLE);
}

void WaitForever(PVOID context) {
  KeWaitForSingleObject(context, Executive, KernelMode, FALSE, nullptr);
}

TEST(SystemThreadDeathTest, MisuseStopsTheMachine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(ZwClose(reinterpret_cast<HANDLE>(0x1234)), "STOP 0x00000093.*ZwClose");
  EXPECT_DEATH(PsTerminateSystemThread(STATUS_SUCCESS), "the caller is not a system thread");
  EXPECT_DEATH(
      {
        static KEVENT never;
        KeInitializeEvent(&never, NotificationEvent, FALSE);
        platform::Machine machine(platform_test::BareDriverEntry);
        HANDLE handle = StartThread(WaitForever, &never);
        ZwClose(handle);
      },
      "STOP 0x000000CE.*system threads of the driver are still running");
}

}  // namespace
