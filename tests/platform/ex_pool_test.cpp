// The checking kernel's pool: poison fill, accounting, fault knobs and the misuse it stops.
#include <gtest/gtest.h>

#include <ntddk.h>

#include "platform/kernel/pool.h"

namespace {

constexpr ULONG kTag = 'tseT';

TEST(Pool, FreshBlocksArePoisonedAndAccountedByTag) {
  auto* block = static_cast<UCHAR*>(ExAllocatePoolWithTag(NonPagedPoolNx, 64, kTag));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], platform::kPoolPoison);
  auto outstanding = platform::OutstandingPool();
  ASSERT_EQ(outstanding.size(), 1u);
  EXPECT_EQ(outstanding[0].tag, kTag);
  EXPECT_EQ(outstanding[0].bytes, 64u);
  EXPECT_EQ(platform::TagText(kTag), "Test");
  ExFreePoolWithTag(block, kTag);
  EXPECT_TRUE(platform::OutstandingPool().empty());
}

TEST(Pool, InjectedFailuresHitOnlyTheNamedTag) {
  platform::FailNextPoolAllocations(kTag, 1);
  void* other = ExAllocatePoolWithTag(NonPagedPoolNx, 8, 'rhtO');
  EXPECT_NE(other, nullptr);
  EXPECT_EQ(ExAllocatePoolWithTag(NonPagedPoolNx, 8, kTag), nullptr);
  void* again = ExAllocatePoolWithTag(NonPagedPoolNx, 8, kTag);
  EXPECT_NE(again, nullptr);
  ExFreePool(other);
  ExFreePool(again);
}

TEST(PoolDeathTest, DoubleFreeWrongTagPagedAtDispatchAndExecutablePoolStopTheMachine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        void* block = ExAllocatePoolWithTag(NonPagedPoolNx, 8, kTag);
        ExFreePool(block);
        ExFreePool(block);
      },
      "STOP 0x000000C2.*double free");
  EXPECT_DEATH(
      {
        void* block = ExAllocatePoolWithTag(NonPagedPoolNx, 8, kTag);
        ExFreePoolWithTag(block, 'gnrW');
      },
      "tag other than its own");
  EXPECT_DEATH(
      {
        KIRQL old;
        KeRaiseIrql(DISPATCH_LEVEL, &old);
        ExAllocatePoolWithTag(PagedPool, 8, kTag);
      },
      "STOP 0x0000000A");
  EXPECT_DEATH(ExAllocatePoolWithTag(NonPagedPool, 8, kTag), "STOP 0x000000C4.*executable pool");
  EXPECT_DEATH(ExAllocatePool(NonPagedPool, 8), "STOP 0x000000C4.*executable pool");
}

}  // namespace
