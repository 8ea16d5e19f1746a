// The unpaired part-delivery form (two parts without a frame number, no resync) over a test family whose board
// lands both parts in the channel's block, the second right behind the first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "driver/forms/device/unpaired_part_delivery.h"
#include "tests/forms/part_family.h"

namespace {

using namespace part_test;

struct UnpairedDevice : BoardStandIn<PartFamily>, forms::UnpairedPartDelivery<PartFamily, UnpairedDevice> {
  // Both parts in block ch, B right behind A.
  PUCHAR FrameBlock(ULONG ch) { return blocks[ch].data(); }

  // What the interrupt latch reads and queues.
  volatile LONG m_bVideoCopying[kChannels] = {};
  KDPC m_VideoDpc[kChannels];
  ULONG partStatus = 0;
  ULONG ReadRegister(ULONG offset) { return offset == forms::reg::VideoPartStatus(1) ? partStatus : 0; }
};

class UnpairedDelivery : public ::testing::Test {
 protected:
  void SetUp() override { device_ = MakeDevice<UnpairedDevice>(); }
  void TearDown() override { ReleaseAll(*device_); }

  ULONG First(ULONG ch) { return device_->m_FrameSplit[ch].FirstLength; }
  UCHAR* Landing(ULONG ch, bool first) { return device_->blocks[ch].data() + (first ? 0 : First(ch)); }
  ULONG Length(ULONG ch, bool first) { return first ? First(ch) : device_->m_FrameSplit[ch].SecondLength; }
  UCHAR* SentinelOf(ULONG ch, bool first) { return Landing(ch, first) + kLineBytes + Length(ch, first) % kLineBytes; }
  // The board writes one part (or, with `fill` 0, leaves it as it was) and the part is delivered.
  LONG DeliverPart(ULONG ch, bool first, UCHAR fill) {
    if (fill != 0) std::fill(Landing(ch, first), Landing(ch, first) + Length(ch, first), fill);
    device_->m_nLatchedPart[ch] = first ? 1 : 0;
    return device_->DeliverVideoFrame(ch);
  }
  const UCHAR* Entry(ULONG ch, ULONG s, ULONG b) { return device_->m_VideoSlots[ch].Buffers[s][b]; }

  std::unique_ptr<UnpairedDevice> device_;
};

// The parts' fates in order, one scenario a row: what each delivery answers and which entries end up full.
TEST_F(UnpairedDelivery, PartsAreTakenOrRefusedByTheSentinelAndTheFirstPartSeen) {
  constexpr ULONG ch = 1;
  ASSERT_EQ(device_->AllocVideoBuffer(ch, 0), 0);
  const forms::VideoSlots<PartFamily>& slots = device_->m_VideoSlots[ch];

  // A second part with no first part seen: refused and marked consumed, nothing copied.
  EXPECT_EQ(DeliverPart(ch, false, 0xB0), -1);
  EXPECT_TRUE(forms::HoldsSentinel(SentinelOf(ch, false)));
  EXPECT_EQ(Entry(ch, 0, 0)[First(ch)], 0);

  // A whole frame: part A at offset 0, part B behind it, the entry full with the stored geometry.
  EXPECT_EQ(DeliverPart(ch, true, 0xA1), 0);
  EXPECT_EQ(DeliverPart(ch, false, 0xB1), 0);
  ASSERT_EQ(slots.States[0][0].Full, 1u);
  EXPECT_EQ(slots.States[0][0].InputWidth, kWidth);
  EXPECT_EQ(Entry(ch, 0, 0)[0], 0xA1);
  EXPECT_EQ(Entry(ch, 0, 0)[First(ch) - 1], 0xA1);
  EXPECT_EQ(Entry(ch, 0, 0)[First(ch)], 0xB1);
  EXPECT_EQ(Entry(ch, 0, 0)[First(ch) + Length(ch, false) - 1], 0xB1);
  EXPECT_TRUE(EventSet(device_->m_VideoSlots[ch].Events[0]));

  // A fresh first part, then a stale one (still marked): the stale one is refused and the first part stays seen,
  // so the fresh second part completes the frame.
  EXPECT_EQ(DeliverPart(ch, true, 0xA2), 0);
  EXPECT_EQ(DeliverPart(ch, true, 0), -1);
  EXPECT_EQ(device_->m_bFirstPartSeen[ch], 1);
  EXPECT_EQ(DeliverPart(ch, false, 0xB2), 0);
  EXPECT_EQ(slots.States[0][1].Full, 1u);
  EXPECT_EQ(Entry(ch, 0, 1)[0], 0xA2);
  EXPECT_EQ(Entry(ch, 0, 1)[First(ch)], 0xB2);

  // A stale second part after a fresh first: refused.
  device_->m_VideoSlots[ch].States[0][0].Full = 0;  // the client took entry 0
  EXPECT_EQ(DeliverPart(ch, true, 0xA3), 0);
  EXPECT_EQ(DeliverPart(ch, false, 0), -1);
  EXPECT_EQ(slots.States[0][0].Full, 0u);
}

// A first part that finds a slot's entry still full skips that slot, wakes its client and makes the frame's second
// part refused for every slot; the next whole frame is taken again.
TEST_F(UnpairedDelivery, AFullEntryOnAFirstPartRefusesTheFramesSecondPartForEverySlot) {
  constexpr ULONG ch = 0;
  ASSERT_EQ(device_->AllocVideoBuffer(ch, 0), 0);
  ASSERT_EQ(device_->AllocVideoBuffer(ch, 1), 0);
  forms::VideoSlots<PartFamily>& slots = device_->m_VideoSlots[ch];
  slots.States[1][0].Full = 1;  // slot 1's client is behind
  EXPECT_EQ(DeliverPart(ch, true, 0xA1), 0);
  EXPECT_TRUE(EventSet(slots.Events[1]));
  EXPECT_FALSE(EventSet(slots.Events[0]));
  EXPECT_EQ(DeliverPart(ch, false, 0xB1), -1);
  EXPECT_EQ(slots.States[0][0].Full, 0u) << "slot 0 took part A but not part B";

  slots.States[1][0].Full = 0;
  EXPECT_EQ(DeliverPart(ch, true, 0xA2), 0);
  EXPECT_EQ(DeliverPart(ch, false, 0xB2), 0);
  EXPECT_EQ(slots.States[0][0].Full, 1u);
  EXPECT_EQ(slots.States[1][0].Full, 1u);
  EXPECT_EQ(Entry(ch, 1, 0)[0], 0xA2);
}

// A slot allocated between the two parts of a frame holds only part B: it is not completed (its entry would show
// zeroes, or old pool bytes, as the upper part of a picture), and it takes the next whole frame.
TEST_F(UnpairedDelivery, ASlotTakenBetweenTheTwoPartsWaitsForTheNextFrame) {
  constexpr ULONG ch = 1;
  ASSERT_EQ(device_->AllocVideoBuffer(ch, 0), 0);
  EXPECT_EQ(DeliverPart(ch, true, 0xA1), 0);
  ASSERT_EQ(device_->AllocVideoBuffer(ch, 1), 0);
  EXPECT_EQ(DeliverPart(ch, false, 0xB1), 0);
  const forms::VideoSlots<PartFamily>& slots = device_->m_VideoSlots[ch];
  EXPECT_EQ(slots.States[0][0].Full, 1u);
  EXPECT_EQ(slots.States[1][0].Full, 0u);
  EXPECT_FALSE(EventSet(device_->m_VideoSlots[ch].Events[1]));

  EXPECT_EQ(DeliverPart(ch, true, 0xA2), 0);
  EXPECT_EQ(DeliverPart(ch, false, 0xB2), 0);
  EXPECT_EQ(slots.States[1][0].Full, 1u);
  EXPECT_EQ(Entry(ch, 1, 0)[0], 0xA2);
  EXPECT_EQ(Entry(ch, 1, 0)[First(ch)], 0xB2);
}

// The board loses a frame's first part: the second part that follows completes the frame begun by the earlier
// first part (the upper part of one frame, the lower part of the next), as the form allows.
TEST_F(UnpairedDelivery, ASecondPartAfterALostFirstPartCompletesTheEarlierFirstPart) {
  constexpr ULONG ch = 0;
  ASSERT_EQ(device_->AllocVideoBuffer(ch, 0), 0);
  EXPECT_EQ(DeliverPart(ch, true, 0xA1), 0);
  EXPECT_EQ(DeliverPart(ch, false, 0xB2), 0);  // frame 2's lower part; frame 2's first part never came
  EXPECT_EQ(device_->m_VideoSlots[ch].States[0][0].Full, 1u);
  EXPECT_EQ(Entry(ch, 0, 0)[0], 0xA1);
  EXPECT_EQ(Entry(ch, 0, 0)[First(ch)], 0xB2);
}

// Without a signal, and across a size change the board reports, nothing is taken and no client is woken.
TEST_F(UnpairedDelivery, NoSignalAndAChangedGeometryTakeNothing) {
  constexpr ULONG ch = 1;
  ASSERT_EQ(device_->AllocVideoBuffer(ch, 0), 0);
  device_->m_bNoSignal[ch] = 1;
  EXPECT_EQ(DeliverPart(ch, true, 0xA1), -1);
  EXPECT_FALSE(forms::HoldsSentinel(SentinelOf(ch, true))) << "returns before looking at the part";
  device_->m_bNoSignal[ch] = 0;

  EXPECT_EQ(DeliverPart(ch, true, 0xA1), 0);
  device_->reportsGeometry = false;
  EXPECT_EQ(DeliverPart(ch, false, 0xB1), -1);
  device_->reportsGeometry = true;
  EXPECT_EQ(DeliverPart(ch, false, 0xB1), -1) << "the frame's first part is forgotten";
  EXPECT_EQ(device_->m_VideoSlots[ch].States[0][0].Full, 0u);
  EXPECT_FALSE(EventSet(device_->m_VideoSlots[ch].Events[0]));
}

// After a new split is programmed, parts are dropped until a second part (the end of a frame begun at the old
// length) has landed; the next frame is cut at the new split and taken. An engine reset ends the wait at once.
TEST_F(UnpairedDelivery, ANewSplitWaitsForASecondPartBeforeTakingFrames) {
  constexpr ULONG ch = 0;
  ASSERT_EQ(device_->AllocVideoBuffer(ch, 0), 0);
  EXPECT_EQ(DeliverPart(ch, true, 0xA1), 0);
  device_->SetInputFormat(ch, kWidth, kHeight * 3 / 4, 0);
  EXPECT_EQ(device_->programmedLength[ch], First(ch));
  EXPECT_EQ(device_->m_ChannelFormat[ch][2].InputHeight, kHeight * 3 / 4);

  EXPECT_EQ(DeliverPart(ch, true, 0xA2), -1) << "may have begun at the old length";
  EXPECT_EQ(DeliverPart(ch, false, 0xB2), -1) << "ends the wait";
  EXPECT_EQ(device_->m_VideoSlots[ch].States[0][0].Full, 0u) << "the first part taken before the change is dropped";
  EXPECT_EQ(DeliverPart(ch, true, 0xA3), 0);
  EXPECT_EQ(DeliverPart(ch, false, 0xB3), 0);
  ASSERT_EQ(device_->m_VideoSlots[ch].States[0][0].Full, 1u);
  EXPECT_EQ(device_->m_VideoSlots[ch].States[0][0].InputHeight, kHeight * 3 / 4);

  device_->SetInputFormat(ch, kWidth, kHeight, 0);
  device_->OnEngineReset();
  EXPECT_EQ(DeliverPart(ch, true, 0xA4), 0);
}

// While a copy of the channel runs, a landed part is dropped and the channel's part state stays as it is; the next
// part is latched (bit 0 of the part status only) and handed to the channel's DPC.
TEST_F(UnpairedDelivery, APartLandingDuringACopyIsDroppedAndTheNextOneLatched) {
  constexpr ULONG ch = 1;
  std::atomic<int> dpcs{0};
  for (KDPC& dpc : device_->m_VideoDpc)
    KeInitializeDpc(
        &dpc, [](PKDPC, PVOID counter, PVOID, PVOID) { static_cast<std::atomic<int>*>(counter)->fetch_add(1); },
        &dpcs);
  ASSERT_EQ(device_->AllocVideoBuffer(ch, 0), 0);
  EXPECT_EQ(DeliverPart(ch, true, 0xA1), 0);

  device_->m_bVideoCopying[ch] = 1;
  device_->partStatus = 0x1FFFE;  // a second part, with bits a sequenced board would use
  device_->LatchVideoPart(ch);
  EXPECT_EQ(device_->m_nLatchedPart[ch], 1) << "nothing latched";
  EXPECT_EQ(device_->m_bFirstPartSeen[ch], 1);

  device_->m_bVideoCopying[ch] = 0;
  device_->LatchVideoPart(ch);
  EXPECT_EQ(device_->m_nLatchedPart[ch], 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (dpcs.load() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(dpcs.load(), 1);
  EXPECT_EQ(DeliverPart(ch, false, 0xB1), 0);
  EXPECT_EQ(device_->m_VideoSlots[ch].States[0][0].Full, 1u);
}

}  // namespace
