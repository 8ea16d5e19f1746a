// Rundown protection: refused after a wait began, released by the last reference, usable again after re-init.
#include <gtest/gtest.h>

#include <ntddk.h>

#include <atomic>
#include <thread>

#include "tests/support/wait_until.h"

namespace {

using test_support::WaitUntil;

TEST(Rundown, WaitRefusesNewReferencesAndEndsWithTheLastOne) {
  EX_RUNDOWN_REF rundown;
  ExInitializeRundownProtection(&rundown);
  ASSERT_TRUE(ExAcquireRundownProtection(&rundown));
  ASSERT_TRUE(ExAcquireRundownProtection(&rundown));
  std::atomic<bool> waited{false};
  std::thread waiter([&] {
    ExWaitForRundownProtectionRelease(&rundown);
    waited = true;
  });
  // Once the wait has begun, acquisitions fail.
  ASSERT_TRUE(WaitUntil([&] {
    if (!ExAcquireRundownProtection(&rundown)) return true;
    ExReleaseRundownProtection(&rundown);
    return false;
  }));
  ExReleaseRundownProtection(&rundown);
  EXPECT_FALSE(waited);  // one reference is still held
  ExReleaseRundownProtection(&rundown);
  waiter.join();
  EXPECT_TRUE(waited);
  EXPECT_FALSE(ExAcquireRundownProtection(&rundown));
  ExWaitForRundownProtectionRelease(&rundown);  // already run down: returns at once

  ExReInitializeRundownProtection(&rundown);
  ASSERT_TRUE(ExAcquireRundownProtection(&rundown));
  ExReleaseRundownProtection(&rundown);
}

TEST(RundownDeathTest, ReleasingOrReinitialisingWithTheWrongCountStopsTheMachine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        EX_RUNDOWN_REF rundown;
        ExInitializeRundownProtection(&rundown);
        ExReleaseRundownProtection(&rundown);
      },
      "STOP 0x000000C4.*releasing a reference that is not held");
  EXPECT_DEATH(
      {
        EX_RUNDOWN_REF rundown;
        ExInitializeRundownProtection(&rundown);
        ExAcquireRundownProtection(&rundown);
        ExReInitializeRundownProtection(&rundown);
      },
      "STOP 0x000000C4.*re-initialising while references are held");
}

}  // namespace
