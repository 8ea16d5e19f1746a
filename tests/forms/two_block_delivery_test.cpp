// The sequenced part-delivery form over a test family whose board lands a frame's two parts in blocks of their
// own, copied into a buffer per part of each ring entry.
#include <gtest/gtest.h>

#include "driver/forms/device/two_part_delivery.h"
#include "platform/kernel/pool.h"
#include "tests/forms/part_family.h"

namespace {

using namespace part_test;

// Parts in blocks of their own, a buffer per part in each entry, a refused second part left as the board wrote it.
struct TwoBlockFamily : PartFamily {
  static constexpr ULONG kPartSequenceMask = 0xFF;
  static constexpr ULONG kPartsPerEntry = 2;
  static constexpr bool kMarksRefusedSecondPart = false;
};

struct TwoBlockDevice : BoardStandIn<TwoBlockFamily>,
                        forms::TwoPartDelivery<TwoBlockFamily, TwoBlockDevice> {
  ULONG latestSequence = 0;
  // Part A of channel ch lands at the start of block 2ch, part B at the start of block 2ch + 1.
  PUCHAR PartSource(ULONG ch, bool firstPart) { return blocks[2 * ch + (firstPart ? 0 : 1)].data(); }
  bool LatestPartIsSecondOf(ULONG, ULONG seq) { return latestSequence == seq; }
  ULONG LatestPartSequence(ULONG) { return latestSequence; }
};

class TwoBlockDelivery : public ::testing::Test {
 protected:
  void SetUp() override { device_ = MakeDevice<TwoBlockDevice>(); }
  void TearDown() override { ReleaseAll(*device_); }

  UCHAR* Landing(ULONG ch, bool first) { return device_->PartSource(ch, first); }
  ULONG Length(ULONG ch, bool first) {
    return first ? device_->m_FrameSplit[ch].FirstLength : device_->m_FrameSplit[ch].SecondLength;
  }
  // The board writes one part of frame `seq`, filled with `fill`, and the part is delivered.
  LONG DeliverPart(ULONG ch, bool first, ULONG seq, UCHAR fill) {
    std::fill(Landing(ch, first), Landing(ch, first) + Length(ch, first), fill);
    device_->latestSequence = seq;
    device_->m_nLatchedPart[ch] = first ? 1 : 0;
    device_->m_nLatchedSequence[ch] = static_cast<LONG>(seq);
    return device_->DeliverVideoFrame(ch);
  }

  std::unique_ptr<TwoBlockDevice> device_;
};

// Each part goes from its own block into the entry's buffer of that part, at its start, with its length noted; the
// other channel's blocks and buffers are not touched.
TEST_F(TwoBlockDelivery, EachPartGoesFromItsBlockIntoItsOwnBufferOfTheEntry) {
  constexpr ULONG ch = 1;
  ASSERT_EQ(device_->AllocVideoBuffer(ch, 0), 0);
  ASSERT_EQ(DeliverPart(ch, true, 7, 0xA7), 0);
  ASSERT_EQ(DeliverPart(ch, false, 7, 0xB7), 0);

  const forms::VideoSlots<TwoBlockFamily>& slots = device_->m_VideoSlots[ch];
  const ULONG first = Length(ch, true), second = Length(ch, false);
  ASSERT_EQ(slots.States[0][0].Full, 1u);
  EXPECT_EQ(slots.PartLengths[0][0][0], first);
  EXPECT_EQ(slots.PartLengths[0][0][1], second);
  const UCHAR* a = slots.Buffers[0][0];
  const UCHAR* b = slots.SecondPartBuffers[0][0];
  EXPECT_TRUE(std::all_of(a, a + first, [](UCHAR v) { return v == 0xA7; }));
  EXPECT_TRUE(std::all_of(b, b + second, [](UCHAR v) { return v == 0xB7; }));
  EXPECT_TRUE(std::all_of(a + first, a + TwoBlockFamily::kCaptureBufferSize, [](UCHAR v) { return v == 0; }))
      << "the rest of the part buffers stays zeroed";
  EXPECT_TRUE(std::all_of(b + second, b + TwoBlockFamily::kCaptureBufferSize, [](UCHAR v) { return v == 0; }));
  EXPECT_EQ(WordAt(Landing(ch, true) + kLineBytes + first % kLineBytes), forms::kFrameSentinel);
  EXPECT_EQ(WordAt(Landing(ch, false) + kLineBytes + second % kLineBytes), forms::kFrameSentinel);
  EXPECT_TRUE(std::all_of(device_->blocks[0].begin(), device_->blocks[0].end(), [](UCHAR v) { return v == 0; }))
      << "channel 0's blocks";
}

// A second part without its first is refused, and its block is left as the board wrote it: the board's next second
// part lands in a block of its own, so no mark is needed there.
TEST_F(TwoBlockDelivery, ARefusedSecondPartLeavesItsBlockUnmarked) {
  constexpr ULONG ch = 0;
  ASSERT_EQ(device_->AllocVideoBuffer(ch, 0), 0);
  EXPECT_EQ(DeliverPart(ch, false, 3, 0xB3), -1);
  const ULONG second = Length(ch, false);
  EXPECT_EQ(WordAt(Landing(ch, false) + kLineBytes + second % kLineBytes), 0xB3B3B3B3u);
  EXPECT_EQ(device_->m_VideoSlots[ch].PartLengths[0][0][1], 0u);
  EXPECT_EQ(device_->m_VideoSlots[ch].States[0][0].Full, 0u);
}

// With a buffer per part, an entry holds two pool blocks, both zeroed at allocation and both freed at release;
// a failed allocation keeps none.
TEST_F(TwoBlockDelivery, AnEntryTakesABufferPerPartZeroedAndFreedTogether) {
  const size_t before = platform::OutstandingPool().size();
  ASSERT_EQ(device_->AllocVideoBuffer(0, 1), 0);
  EXPECT_EQ(platform::OutstandingPool().size(), before + 2 * TwoBlockFamily::kCaptureBuffersPerSlot);
  const forms::VideoSlots<TwoBlockFamily>& slots = device_->m_VideoSlots[0];
  for (ULONG b = 0; b < TwoBlockFamily::kCaptureBuffersPerSlot; ++b) {
    ASSERT_NE(slots.SecondPartBuffers[1][b], nullptr);
    EXPECT_NE(slots.SecondPartBuffers[1][b], slots.Buffers[1][b]);
    EXPECT_EQ(slots.SecondPartBuffers[1][b][TwoBlockFamily::kCaptureBufferSize - 1], 0);
  }
  device_->RleaseVideoBuffer(0, 1);
  EXPECT_EQ(platform::OutstandingPool().size(), before);
  EXPECT_EQ(slots.SecondPartBuffers[1][0], nullptr);

  platform::FailNextPoolAllocations(0, 1);
  EXPECT_EQ(device_->AllocVideoBuffer(0, 1), -1);
  platform::ClearPoolFaults();
  EXPECT_EQ(platform::OutstandingPool().size(), before);
  EXPECT_EQ(slots.Allocated[1], 0u);
}

}  // namespace
