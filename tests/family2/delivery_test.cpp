// Delivery of family 2's half frames into client slots: segments at their offsets, the pairing of the halves across
// drops, geometry changes and new clients, overruns, stale blocks, halves the board lands during a copy, and segments
// too short for their sentinel.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/families/f2/device/device.h"
#include "platform/kernel/pnp_manager.h"
#include "sim/family2/board2.h"
#include "sim/family2/registers.h"

namespace {

using family2::Device;

// Binds no driver: the board is only there for the input it reports.
NTSTATUS NoDriver(PDRIVER_OBJECT, PUNICODE_STRING) { return STATUS_SUCCESS; }

constexpr uint32_t kIntStatus = sim::family2::reg::kIntStatus;
constexpr uint32_t kVideoStatusBit = sim::family2::reg::VideoStatusBit(0);

// The board, with what the test lets it do, once each, at two moments: when the driver first reads the interrupt
// status or the half status (where a delivery looks whether its copy was overtaken, so after the copy), and when the
// driver has acknowledged the video bit.
class Board : public sim::family2::Board2 {
 public:
  using Board2::Board2;
  uint32_t ReadRegister(uint32_t offset) override {
    if (beforeStatusRead && (offset == kIntStatus || offset == sim::family2::reg::VideoPartStatus(0)))
      std::exchange(beforeStatusRead, nullptr)();
    return Board2::ReadRegister(offset);
  }
  void WriteRegister(uint32_t offset, uint32_t value) override {
    Board2::WriteRegister(offset, value);
    if (afterVideoAcknowledged && offset == kIntStatus && (value & kVideoStatusBit) != 0)
      std::exchange(afterVideoAcknowledged, nullptr)();
  }

  std::function<void()> beforeStatusRead;
  std::function<void()> afterVideoAcknowledged;
};

// Bytes left around each DMA block, which no delivery may touch.
constexpr size_t kGuard = 4096;
constexpr UCHAR kGuardByte = 0xEE;

// The device side's delivery over four DMA blocks in host memory, with the board's registers mapped so that the
// delivery can read what input the board reports; the board itself does not run.
class Delivery : public ::testing::Test {
 protected:
  void SetUp() override { Map(1920, 1080); }
  void TearDown() override { Unmap(); }

  void Map(ULONG width, ULONG height) {
    sim::family2::BoardConfig config;
    config.input = sim::InputState{true, width, height, false, 60, false};
    board_ = std::make_unique<Board>(config);
    machine_ = std::make_unique<platform::Machine>(NoDriver);
    machine_->Plug(*board_);
    device_ = std::make_unique<Device>();
    const platform::PciResources resources = board_->Resources();
    PHYSICAL_ADDRESS bar;
    bar.QuadPart = static_cast<LONGLONG>(resources.barAddress);
    registerBytes_ = resources.barLength;
    device_->m_pRegisters = static_cast<PUCHAR>(MmMapIoSpace(bar, registerBytes_, MmNonCached));
    ASSERT_NE(device_->m_pRegisters, nullptr);
    device_->m_nVideoChannels = 1;
    device_->InitializeSlotEvents();
    for (ULONG k = 0; k < family2::kDmaBlocks; ++k) {
      blocks_[k].assign(family2::Description::kDmaBlockSize + 2 * kGuard, kGuardByte);
      std::fill(Block(k), Block(k) + family2::Description::kDmaBlockSize, 0);
      device_->m_pbyVideoBuffer[k] = Block(k);
    }
    SetGeometry(width, height);
    device_->m_bNoSignal[0] = 0;
  }
  void Unmap() {
    if (device_ == nullptr) return;
    for (ULONG slot = 0; slot < family2::kSlotsPerChannel; ++slot)
      if (device_->m_VideoSlots[0].Allocated[slot]) device_->RleaseVideoBuffer(0, slot);
    if (device_->m_pRegisters != nullptr) MmUnmapIoSpace(device_->m_pRegisters, registerBytes_);
    device_.reset();
    machine_.reset();
    board_.reset();
  }

  // The stored geometry and its segments, bypassing the input rule.
  void SetGeometry(ULONG width, ULONG height) {
    for (family2::ChannelFormat& format : device_->m_ChannelFormat[0]) {
      format.InputWidth = width;
      format.InputHeight = height;
    }
    family2::FrameSegmentRecords& segments = device_->m_FrameSegments;
    if (device_->FrameSegments(0, width, height) == 1) return;
    // A layout the records refuse: what a segment computation without the limits would give.
    const ULONG units = width * height * 2 / 8192;
    for (ULONG k = 0; k < 3; ++k) segments.Segment[k].Length = units * 2048;
    segments.Segment[3].Length = ((width * height * 2 - 3 * units * 2048) / 2048 + 1) * 2048;
  }

  UCHAR* Block(ULONG k) { return blocks_[k].data() + kGuard; }
  ULONG Length(ULONG k) const { return device_->m_FrameSegments.Segment[k].Length; }
  ULONG Offset(ULONG k) const {
    ULONG offset = 0;
    for (ULONG i = 0; i < k; ++i) offset += Length(i);
    return offset;
  }

  // The board writes segment k of the frame `fill`, filled with fill + k.
  void LandSegment(ULONG k, UCHAR fill) { std::fill(Block(k), Block(k) + Length(k), static_cast<UCHAR>(fill + k)); }
  // The board writes the half's two segments and the interrupt routine latches it.
  void LandHalf(bool first, UCHAR fill) {
    for (ULONG k = first ? 0 : 2; k < (first ? 2u : 4u); ++k) LandSegment(k, fill);
    Latch(first);
  }
  // The board reports a half as it lands: the half status, then the interrupt status bit, which stays set until the
  // interrupt routine acknowledges it.
  void Report(bool first) {
    board_->LatchHalfStatus(first);
    board_->RaiseStatus(kVideoStatusBit);
  }
  void Acknowledge() { board_->WriteRegister(kIntStatus, kVideoStatusBit); }
  // The half is latched without fresh data: its segments still carry the driver's sentinels. The board reports it as
  // the half that landed last, as it does when it signals a half.
  void Latch(bool first) {
    board_->LatchHalfStatus(first);
    device_->m_nLatchedPart[0] = first ? 1 : 0;
  }
  LONG Deliver() { return device_->DeliverVideoFrame(0); }
  // A whole frame landed and delivered: the second half's result.
  LONG DeliverFrame(UCHAR fill) {
    LandHalf(true, fill);
    Deliver();
    LandHalf(false, fill);
    return Deliver();
  }

  void Allocate(ULONG slot) { ASSERT_EQ(device_->AllocVideoBuffer(0, slot), 0); }
  bool Full(ULONG slot, ULONG buffer) { return device_->m_VideoSlots[0].States[slot][buffer].Full != 0; }
  const UCHAR* Buffer(ULONG slot, ULONG buffer) { return device_->m_VideoSlots[0].Buffers[slot][buffer]; }
  bool Signalled(ULONG slot) {
    LARGE_INTEGER now{};
    return KeWaitForSingleObject(&device_->m_VideoSlots[0].Events[slot], Executive, KernelMode, FALSE, &now) ==
           STATUS_SUCCESS;
  }
  // Buffer b of the slot holds segment k of a frame filled with `fill` at its place, whole.
  void ExpectSegments(ULONG slot, ULONG buffer, UCHAR fill) {
    for (ULONG k = 0; k < 4; ++k) {
      SCOPED_TRACE("segment " + std::to_string(k));
      const UCHAR* at = Buffer(slot, buffer) + Offset(k);
      // The driver's sentinel marks the dword a line before the segment's end in the block, not in the buffer.
      EXPECT_EQ(std::count(at, at + Length(k), static_cast<UCHAR>(fill + k)), static_cast<long>(Length(k)));
    }
  }
  bool BufferIsZero(ULONG slot, ULONG buffer) {
    const UCHAR* at = Buffer(slot, buffer);
    return std::all_of(at, at + Offset(4), [](UCHAR byte) { return byte == 0; });
  }

  std::unique_ptr<Board> board_;  // outlives the machine
  std::unique_ptr<platform::Machine> machine_;
  SIZE_T registerBytes_ = 0;
  std::unique_ptr<Device> device_;
  std::vector<UCHAR> blocks_[family2::kDmaBlocks];
};

TEST_F(Delivery, AWholeFrameReachesEverySlotWithEachSegmentAtItsOffset) {
  Allocate(0);
  Allocate(5);
  LandHalf(true, 0x10);
  EXPECT_EQ(Deliver(), 0);
  EXPECT_FALSE(Full(0, 0)) << "a first half alone completes nothing";
  EXPECT_FALSE(Signalled(0));
  LandHalf(false, 0x10);
  EXPECT_EQ(Deliver(), 0);
  for (ULONG slot : {0u, 5u}) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    ASSERT_TRUE(Full(slot, 0));
    EXPECT_TRUE(Signalled(slot));
    EXPECT_EQ(device_->m_VideoSlots[0].WriteIndex[slot], 1);
    EXPECT_EQ(device_->m_VideoSlots[0].States[slot][0].InputWidth, 1920u);
    EXPECT_EQ(device_->m_VideoSlots[0].States[slot][0].InputHeight, 1080u);
    ExpectSegments(slot, 0, 0x10);
  }
}

// The half-frame state after each way a frame can be broken: the second half that follows is never joined to a
// first half of another frame or geometry, and the next whole frame is delivered.
TEST_F(Delivery, ASecondHalfIsJoinedOnlyToTheFirstHalfJustBeforeItOfTheSameGeometry) {
  struct BreakCase {
    const char* name;
    void (*between)(Device& device);  // after the first half was delivered
  };
  const BreakCase cases[] = {
      {"no first half", [](Device& device) { device.m_bFirstPartSeen[0] = 0; }},
      {"a half dropped during a copy", [](Device& device) { device.m_bResync[0] = 1; }},
      {"no signal meanwhile",
       [](Device& device) {
         device.m_bNoSignal[0] = 1;
         device.m_nLatchedPart[0] = 1;  // a half lands while the input is gone
         device.DeliverVideoFrame(0);
         device.m_bNoSignal[0] = 0;
       }},
      {"a new geometry programmed", [](Device& device) { device.SetInputFormat(0, 1920, 1080, 0); }},
      {"another geometry reported",
       [](Device& device) {
         for (family2::ChannelFormat& format : device.m_ChannelFormat[0]) format.InputHeight = 1076;
       }},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    Unmap();
    Map(1920, 1080);
    Allocate(0);
    LandHalf(true, 0x20);
    ASSERT_EQ(Deliver(), 0);
    c.between(*device_);
    LandHalf(false, 0x30);
    EXPECT_EQ(Deliver(), -1);
    EXPECT_FALSE(Full(0, 0));
    EXPECT_EQ(device_->m_VideoSlots[0].WriteIndex[0], 0);
    for (family2::ChannelFormat& format : device_->m_ChannelFormat[0]) format.InputHeight = 1080;
    EXPECT_EQ(DeliverFrame(0x40), 0);
    ASSERT_TRUE(Full(0, 0));
    ExpectSegments(0, 0, 0x40);
  }
}

// The DPC queues a work item again as soon as the one before has started, so two items may run for one interrupt:
// the half is delivered once, and the second finds nothing to copy. Inputs narrower than 1920 have no stale-block
// check that would stop a second copy of blocks already marked with the sentinels.
TEST_F(Delivery, AHalfIsDeliveredOnceHoweverManyWorkItemsRunForIt) {
  Unmap();
  Map(640, 480);
  Allocate(0);
  LandHalf(true, 0x28);
  EXPECT_EQ(Deliver(), 0);
  EXPECT_EQ(Deliver(), -1);
  LandHalf(false, 0x28);
  EXPECT_EQ(Deliver(), 0);
  EXPECT_EQ(Deliver(), -1);
  ASSERT_TRUE(Full(0, 0));
  ExpectSegments(0, 0, 0x28);
}

// The board reads the segment lengths as it begins a frame: the frame in flight when new lengths are programmed may
// have begun at the old ones, so its first half is let pass, and the next frame after its second half is taken.
TEST_F(Delivery, AfterNewLengthsNoFirstHalfIsTakenBeforeASecondHalfHasLanded) {
  Allocate(0);
  device_->SetInputFormat(0, 1920, 1080, 0);
  LandHalf(true, 0x38);
  EXPECT_EQ(Deliver(), -1);
  LandHalf(false, 0x38);
  EXPECT_EQ(Deliver(), -1);
  EXPECT_FALSE(Full(0, 0));
  EXPECT_EQ(DeliverFrame(0x48), 0);
  ASSERT_TRUE(Full(0, 0));
  ExpectSegments(0, 0, 0x48);
}

TEST_F(Delivery, ASlotAllocatedBetweenTheHalvesWaitsForTheNextFrame) {
  Allocate(0);
  LandHalf(true, 0x50);
  ASSERT_EQ(Deliver(), 0);
  Allocate(1);
  LandHalf(false, 0x50);
  EXPECT_EQ(Deliver(), 0);
  EXPECT_TRUE(Full(0, 0));
  EXPECT_FALSE(Full(1, 0));
  EXPECT_TRUE(BufferIsZero(1, 0)) << "no half of the frame reaches a slot that missed its first half";

  // A slot given back and taken again between the halves holds no part of the frame either.
  LandHalf(true, 0x60);
  ASSERT_EQ(Deliver(), 0);
  device_->RleaseVideoBuffer(0, 1);
  Allocate(1);
  LandHalf(false, 0x60);
  EXPECT_EQ(Deliver(), 0);
  EXPECT_TRUE(Full(0, 1));
  EXPECT_FALSE(Full(1, 0));

  EXPECT_EQ(DeliverFrame(0x70), 0);
  ASSERT_TRUE(Full(1, 0));
  ExpectSegments(1, 0, 0x70);
}

// A slot whose next buffer its reader has not taken drops the frame for every slot of the channel, and is woken.
TEST_F(Delivery, AFullBufferAtAFirstHalfDropsTheFrameForEverySlotAndWakesItsClient) {
  Allocate(0);
  Allocate(1);
  for (UCHAR frame = 0; frame < family2::kCaptureBuffersPerSlot; ++frame) {
    ASSERT_EQ(DeliverFrame(0x80 + 8 * frame), 0);
    device_->m_VideoSlots[0].States[1][frame].Full = 0;  // slot 1's reader keeps up
  }
  ASSERT_TRUE(Signalled(0));
  ASSERT_TRUE(Full(0, 0));
  LandHalf(true, 0xB0);
  Deliver();
  EXPECT_TRUE(Signalled(0));
  LandHalf(false, 0xB0);
  EXPECT_EQ(Deliver(), -1);
  EXPECT_FALSE(Full(1, 0)) << "the frame is dropped for the slot that had room too";
  EXPECT_EQ(device_->m_VideoSlots[0].WriteIndex[1], 0);
}

// Blocks the board has not written again since their delivery still hold the sentinels: for inputs 1920 wide or
// more such a half is dropped; narrower ones are never checked.
TEST_F(Delivery, AStaleHalfIsDroppedOnlyForInputsAtLeast1920Wide) {
  struct StaleCase {
    ULONG width, height;
    bool dropped;
  };
  for (const StaleCase& c : {StaleCase{1920, 1080, true}, StaleCase{3840, 2160, true}, StaleCase{640, 480, false}}) {
    SCOPED_TRACE(std::to_string(c.width));
    Unmap();
    Map(c.width, c.height);
    Allocate(0);
    ASSERT_EQ(DeliverFrame(0xC0), 0);
    Latch(true);
    EXPECT_EQ(Deliver(), c.dropped ? -1 : 0);
    LandHalf(false, 0xC8);
    EXPECT_EQ(Deliver(), c.dropped ? -1 : 0);
    EXPECT_EQ(Full(0, 1), !c.dropped);
    EXPECT_EQ(DeliverFrame(0xD0), 0);
    EXPECT_TRUE(Full(0, c.dropped ? 1 : 2));
  }
}

// A half the delivery drops is still consumed: when it is signalled again without new bytes, its sentinels show it
// stale, and it is never joined to a later first half as that frame's second half.
TEST_F(Delivery, ADroppedHalfSignalledAgainWithoutNewBytesIsNeverJoinedToALaterFirstHalf) {
  Allocate(0);
  ASSERT_EQ(DeliverFrame(0xC0), 0);
  Latch(true);  // stale: dropped, so the second half that follows has no first half
  EXPECT_EQ(Deliver(), -1);
  LandHalf(false, 0xC8);
  EXPECT_EQ(Deliver(), -1);
  LandHalf(true, 0xD0);
  EXPECT_EQ(Deliver(), 0);
  Latch(false);  // the blocks still hold the dropped second half of 0xC8
  EXPECT_EQ(Deliver(), -1);
  EXPECT_FALSE(Full(0, 1));
  ASSERT_EQ(DeliverFrame(0xE0), 0);
  ASSERT_TRUE(Full(0, 1));
  ExpectSegments(0, 1, 0xE0);
}

// A first half's copy may outlast a frame: while it runs, the board lands that frame's second half and the next
// frame's first half, writing block 0 before the copy reads it and block 1 after, so the half status names a first
// half again once the copy is done. Whether the interrupt routine serves those halves only after the copy (their
// status bit still set) or during it (it then asks for a resync and acknowledges the bit), the torn first half
// completes no frame with the next frame's second half, and the frame after is delivered whole.
TEST_F(Delivery, AFirstHalfTheBoardWroteOverDuringItsCopyCompletesNoFrame) {
  struct Input {
    ULONG width, height;
  };
  for (const Input input : {Input{3840, 2160}, Input{640, 480}}) {
    for (const bool servedDuringCopy : {false, true}) {
      SCOPED_TRACE(std::to_string(input.width) + (servedDuringCopy ? ", served during the copy" : ", served after"));
      Unmap();
      Map(input.width, input.height);
      Allocate(0);
      LandHalf(true, 0x20);
      LandSegment(2, 0x20);
      LandSegment(3, 0x20);
      Report(false);
      LandSegment(0, 0x30);
      board_->beforeStatusRead = [&] {
        LandSegment(1, 0x30);
        Report(true);
        if (!servedDuringCopy) return;
        device_->m_bResync[0] = 1;
        Acknowledge();
      };
      Deliver();
      EXPECT_FALSE(board_->beforeStatusRead) << "the delivery never looked at the board after its copy";

      // 0x30's second half lands; the routine serves the interrupts that are left as one, and latches that half.
      LandSegment(2, 0x30);
      LandSegment(3, 0x30);
      Report(false);
      Acknowledge();
      Latch(false);
      Deliver();
      EXPECT_FALSE(Full(0, 0)) << "a frame completed from a first half torn during its copy";

      EXPECT_EQ(DeliverFrame(0x40), 0);
      ASSERT_TRUE(Full(0, 0));
      ExpectSegments(0, 0, 0x40);
    }
  }
}

// What the check after a copy relies on: the interrupt routine hands a half over only once its status bit is
// acknowledged, so that a bit set after the copy is a later half's, and it never writes that bit again, which would
// clear the bit of a half landed meanwhile before anyone saw it.
TEST_F(Delivery, TheInterruptRoutineAcknowledgesAHalfBeforeHandingItOverAndOnlyOnce) {
  KeInitializeDpc(&device_->m_VideoDpc[0], [](PKDPC, PVOID, PVOID, PVOID) {}, nullptr);
  device_->m_nLatchedPart[0] = Device::kNoHalfLatched;
  board_->WriteRegister(sim::family2::reg::kIntEnable, kVideoStatusBit);
  Report(true);
  LONG latchedWhenAcknowledged = 0;
  board_->afterVideoAcknowledged = [&] {
    latchedWhenAcknowledged = device_->m_nLatchedPart[0];
    Report(false);
  };
  EXPECT_TRUE(family2::InterruptService(nullptr, device_.get()));
  KeFlushQueuedDpcs();
  EXPECT_EQ(latchedWhenAcknowledged, Device::kNoHalfLatched) << "the half was handed over before its acknowledgement";
  EXPECT_EQ(device_->m_nLatchedPart[0], 1);
  EXPECT_NE(board_->PeekRegister(kIntStatus) & kVideoStatusBit, 0u) << "the next half's bit was cleared unseen";
}

// Whatever geometry reaches the delivery, nothing is written outside a block: segments without room for a line and
// the sentinel are not delivered at all, the smallest that have it are.
TEST_F(Delivery, SmallGeometriesNeverWriteOutsideABlock) {
  struct SmallCase {
    ULONG width, height;
    LONG delivered;
  };
  const SmallCase cases[] = {{4096, 4, -1}, {640, 6, -1}, {1920, 2, -1}, {100, 10, -1},
                             {4096, 5, 0},  {640, 7, 0},  {1920, 5, 0}};
  for (const SmallCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Unmap();
    Map(c.width, c.height);
    Allocate(0);
    EXPECT_EQ(DeliverFrame(0xE0), c.delivered);
    EXPECT_EQ(Full(0, 0), c.delivered == 0);
    for (ULONG k = 0; k < family2::kDmaBlocks; ++k) {
      const auto& bytes = blocks_[k];
      EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + kGuard, [](UCHAR b) { return b == kGuardByte; })) << k;
      EXPECT_TRUE(std::all_of(bytes.end() - kGuard, bytes.end(), [](UCHAR b) { return b == kGuardByte; })) << k;
    }
  }
}

}  // namespace
