// KsEdit on object bags: the private copy, its reuse, the superseded copy, and the mutex it needs.
#include <gtest/gtest.h>

#include <ntddk.h>
#include <ks.h>

#include "platform/kernel/pool.h"
#include "platform/ks/ks_device.h"
#include "platform/ks/object_bag.h"

namespace {

constexpr ULONG kTag = 'tidE';

struct Record {
  ULONG a;
  ULONG b;
};

class KsEditTest : public ::testing::Test {
 protected:
  void SetUp() override { mutex_.Acquire("test"); }
  void TearDown() override {
    bag_.FreeAll();
    mutex_.Release("test");
    EXPECT_TRUE(platform::OutstandingPool().empty());
  }
  platform::ControlMutex mutex_;
  platform::ObjectBag bag_{mutex_};
  struct {
    KSOBJECT_BAG Bag;
  } object_{&bag_};
};

TEST_F(KsEditTest, CopiesIntoTheBagOnceAndKeepsTheOriginal) {
  static const Record original = {1, 2};
  const Record* pointer = &original;
  ASSERT_EQ(KsEdit(&object_, &pointer, kTag), STATUS_SUCCESS);
  ASSERT_NE(pointer, &original);
  EXPECT_EQ(pointer->a, 1u);
  EXPECT_EQ(pointer->b, 2u);
  EXPECT_TRUE(bag_.Contains(const_cast<Record*>(pointer), nullptr));

  const Record* first = pointer;
  ASSERT_EQ(KsEdit(&object_, &pointer, kTag), STATUS_SUCCESS);
  EXPECT_EQ(pointer, first) << "an item the bag already owns at that size is edited in place";
  ASSERT_EQ(platform::OutstandingPool().size(), 1u);
  EXPECT_EQ(platform::OutstandingPool()[0].tag, kTag);
}

TEST_F(KsEditTest, GrowingCopiesTheOldBytesZeroesTheRestAndFreesTheOldCopy) {
  static const Record original = {7, 8};
  const Record* pointer = &original;
  ASSERT_EQ(KsEdit(&object_, &pointer, kTag), STATUS_SUCCESS);
  PVOID grown = const_cast<Record*>(pointer);
  ASSERT_EQ(_KsEdit(object_.Bag, &grown, 3 * sizeof(Record), sizeof(Record), kTag), STATUS_SUCCESS);
  auto* records = static_cast<Record*>(grown);
  EXPECT_EQ(records[0].a, 7u);
  EXPECT_EQ(records[0].b, 8u);
  EXPECT_EQ(records[1].a, 0u);
  EXPECT_EQ(records[2].b, 0u);
  EXPECT_FALSE(bag_.Contains(const_cast<Record*>(pointer), nullptr));
  EXPECT_EQ(platform::OutstandingPool().size(), 1u);
}

TEST_F(KsEditTest, AFailedAllocationLeavesThePointerAndTheBagAlone) {
  static const Record original = {3, 4};
  const Record* pointer = &original;
  platform::FailNextPoolAllocations(kTag, 1);
  EXPECT_EQ(KsEdit(&object_, &pointer, kTag), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(pointer, &original);
  platform::FailNextObjectBagAdds(1);
  EXPECT_EQ(KsEdit(&object_, &pointer, kTag), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(pointer, &original);
  EXPECT_TRUE(platform::OutstandingPool().empty());
}

TEST(KsEditDeathTest, EditingWithoutTheOwnersMutexStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        platform::ControlMutex mutex;
        platform::ObjectBag bag(mutex);
        static const Record original = {};
        PVOID pointer = const_cast<Record*>(&original);
        _KsEdit(&bag, &pointer, sizeof(Record), sizeof(Record), kTag);
      },
      "mutex must be held");
}

}  // namespace
