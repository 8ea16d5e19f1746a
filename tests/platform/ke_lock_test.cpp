// IRQL tracking and spin locks: mutual exclusion, IRQL restore, and misuse stopped.
#include <gtest/gtest.h>

#include <ntddk.h>

#include <thread>
#include <vector>

namespace {

TEST(SpinLock, RaisesToDispatchAndRestores) {
  KSPIN_LOCK lock = 0;
  ASSERT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
  KIRQL old = KeAcquireSpinLockRaiseToDpc(&lock);
  EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
  KeReleaseSpinLock(&lock, old);
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);

  KLOCK_QUEUE_HANDLE handle;
  KeAcquireInStackQueuedSpinLock(&lock, &handle);
  EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
  KeReleaseInStackQueuedSpinLock(&handle);
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
}

TEST(SpinLock, ExcludesOtherThreads) {
  KSPIN_LOCK lock = 0;
  long counter = 0;  // deliberately not atomic: only the lock protects it
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        KIRQL old = KeAcquireSpinLockRaiseToDpc(&lock);
        ++counter;
        KeReleaseSpinLock(&lock, old);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 4 * 20000);
}

TEST(SpinLockDeathTest, MisuseStopsTheMachine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        KSPIN_LOCK lock = 0;
        KeReleaseSpinLock(&lock, PASSIVE_LEVEL);
      },
      "STOP 0x00000010");
  EXPECT_DEATH(
      {
        KSPIN_LOCK lock = 0;
        KeAcquireSpinLockRaiseToDpc(&lock);
        KeAcquireSpinLockRaiseToDpc(&lock);
      },
      "STOP 0x0000000F");
}

}  // namespace
