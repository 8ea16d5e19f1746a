// Delivery on a streaming family-6 board: each channel's parts are delivered in its DPC holding the channel's format
// lock, so that a format change waits for the part in flight; and a second part never lands in a slot that did not
// take the frame's first part, so an unread full entry keeps its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <vector>

#include "tests/family6/family6_fixture.h"

namespace {

using family6_testing::ConfigWith;
using family6_testing::Family6Board;
using family6_testing::Input;
using family6_testing::SlotClient;
using test_support::WaitUntil;

static_assert(std::is_base_of_v<forms::DpcVideoDelivery<family6::Description, family6::Device>, family6::Device>,
              "the channel's DPC delivers; there are no work items");

// Takes every full buffer the client holds now.
void Drain(SlotClient& client, ULONG frameBytes) {
  std::vector<UCHAR> bytes;
  family6::FrameBufferState state{};
  while (client.TakeFrame(bytes, state, frameBytes)) {
  }
}

// While the test holds channel 1's format lock (as SetInputFormat does), parts keep landing but none is delivered:
// the channel's DPC waits inside its delivery. Once the lock is given back, frames come again.
TEST(Delivery, APartIsDeliveredOnlyUnderTheChannelsFormatLock) {
  constexpr ULONG ch = 1;
  constexpr ULONG kFrameBytes = 2 * 1280 * 720;
  Family6Board machine(ConfigWith(Input(1280, 720)));
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family6::Device* device = machine.Device();
  ASSERT_TRUE(machine.AwaitTaken(ch, 1280, 720));
  SlotClient client(device, ch, 3);
  device->StartVideoChannel(ch);
  std::vector<UCHAR> bytes;
  family6::FrameBufferState state{};
  ASSERT_TRUE(WaitUntil([&] { return client.TakeFrame(bytes, state, kFrameBytes); }));

  KLOCK_QUEUE_HANDLE lock;
  KeAcquireInStackQueuedSpinLock(&device->m_FormatLock[ch], &lock);
  Drain(client, kFrameBytes);
  const uint64_t written = machine.Board().Counters().video[ch].partsWritten;
  const bool landed = WaitUntil([&] { return machine.Board().Counters().video[ch].partsWritten >= written + 4; });
  const LONG copying = LoadShared(device->m_bVideoCopying[ch]);
  const bool deliveredMeanwhile = client.TakeFrame(bytes, state, kFrameBytes);
  KeReleaseInStackQueuedSpinLock(&lock);
  ASSERT_TRUE(landed);
  EXPECT_FALSE(deliveredMeanwhile) << "a frame was delivered while the format lock was held";
  EXPECT_EQ(copying, 1) << "the delivery is waiting for the lock";

  EXPECT_TRUE(WaitUntil([&] { return client.TakeFrame(bytes, state, kFrameBytes); }));
  device->StopVideoChannel(ch);
}

// White box on a started board whose channel does not run, so that the test lands the parts in the second half of a
// pair buffer. Slot 1 is taken between a frame's two parts and holds an unread full entry where the second part would
// go: the second part completes slot 0, which took the first part, and leaves slot 1's entry as it was.
TEST(Delivery, ASecondPartLeavesAFullEntryOfASlotWithoutItsFirstPartAsItWas) {
  constexpr ULONG ch = 7;
  Family6Board machine(ConfigWith());
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family6::Device* device = machine.Device();
  ASSERT_TRUE(machine.AwaitTaken(ch, 1920, 1080));
  const ULONG first = device->m_FrameSplit[ch].FirstLength;
  const ULONG second = device->m_FrameSplit[ch].SecondLength;
  UCHAR* const area = device->m_pbyVideoBuffer[ch];
  const auto deliver = [&](bool firstPart, UCHAR fill) {
    std::fill_n(area + (firstPart ? 0 : first), firstPart ? first : second, fill);
    StoreShared(device->m_nLatchedPart[ch], firstPart ? 1 : 0);
    return device->DeliverVideoFrame(ch);
  };
  family6::VideoSlots& slots = device->m_VideoSlots[ch];

  ASSERT_EQ(device->AllocVideoBuffer(ch, 0), 0);
  // The input was just taken: frames are cut at its split once a second part has landed.
  EXPECT_EQ(deliver(false, 0xB0), -1);
  ASSERT_EQ(deliver(true, 0xA1), 0);
  ASSERT_EQ(device->AllocVideoBuffer(ch, 1), 0);
  std::fill_n(slots.Buffers[1][0], first + second, UCHAR{0x77});
  StoreShared(slots.States[1][0].Full, 1);
  ASSERT_EQ(deliver(false, 0xB1), 0);

  ASSERT_EQ(slots.States[0][0].Full, 1u);
  EXPECT_EQ(slots.Buffers[0][0][first - 1], 0xA1);
  EXPECT_EQ(slots.Buffers[0][0][first], 0xB1);
  EXPECT_TRUE(std::all_of(slots.Buffers[1][0], slots.Buffers[1][0] + first + second, [](UCHAR v) { return v == 0x77; }))
      << "a second part was copied into a full entry";
  EXPECT_EQ(slots.States[1][0].Full, 1u);
  EXPECT_EQ(slots.WriteIndex[1], 0);
  device->RleaseVideoBuffer(ch, 0);
  device->RleaseVideoBuffer(ch, 1);
}

}  // namespace
