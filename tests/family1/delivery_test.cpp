// Delivery of frame parts into client slots: the sentinel and sequence checks, the board's reported geometry,
// overruns, and slots that join between the two parts of a frame.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "driver/families/f1/device/device.h"
#include "driver/dispatch/hardware_id_table.h"
#include "driver/lib/ks/input_geometry.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/pool.h"
#include "sim/family1/board1.h"

namespace {

using family1::Device;

constexpr ULONG kWidth = 128;
constexpr ULONG kHeight = 64;
constexpr ULONG kChannel = 1;

// Binds no driver: the board is only there for its registers.
NTSTATUS NoDriver(PDRIVER_OBJECT, PUNICODE_STRING) { return STATUS_SUCCESS; }

sim::InputState Input(ULONG width, ULONG height, bool interlaced = false) {
  return sim::InputState{true, width, height, interlaced, 60, false};
}

sim::family1::BoardConfig TwoInputs() {
  sim::family1::BoardConfig config;
  config.deviceId = pci_ids::family1::kDual;
  config.inputs[kChannel] = Input(kWidth, kHeight);
  return config;
}

// The device side's delivery over a DMA block in host memory, with the board's registers mapped so that the
// delivery can read what input the board reports; the board itself does not run.
class Delivery : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = std::make_unique<Device>();
    const platform::PciResources resources = board_.Resources();
    PHYSICAL_ADDRESS bar;
    bar.QuadPart = static_cast<LONGLONG>(resources.barAddress);
    registerBytes_ = resources.barLength;
    device_->m_pRegisters = static_cast<PUCHAR>(MmMapIoSpace(bar, registerBytes_, MmNonCached));
    ASSERT_NE(device_->m_pRegisters, nullptr);
    device_->m_nTransport = 0;
    device_->m_nVideoChannels = 4;
    for (KEVENT& event : device_->m_VideoSlots[kChannel].Events) KeInitializeEvent(&event, SynchronizationEvent, FALSE);
    family1::ChannelFormat& format = device_->m_ChannelFormat[kChannel][0];
    format.InputWidth = kWidth;
    format.InputHeight = kHeight;
    device_->SetFrameSplit(kChannel, kWidth, kHeight);
    block_.assign(family1::kDmaBlockSize, 0);
    device_->m_pbyVideoBuffer[kChannel] = block_.data();
  }
  void TearDown() override {
    for (ULONG slot = 0; slot < family1::kSlotsPerChannel; ++slot)
      if (device_->m_VideoSlots[kChannel].Allocated[slot]) device_->RleaseVideoBuffer(kChannel, slot);
    if (device_->m_pRegisters != nullptr) MmUnmapIoSpace(device_->m_pRegisters, registerBytes_);
  }

  const family1::FrameSplit& Split() const { return device_->m_FrameSplit[kChannel]; }

  // The board writes one part of frame `frame` (bytes derived from the frame number) and latches it.
  void LandPart(bool first, ULONG sequence, UCHAR fill) {
    const ULONG offset = first ? 0 : Split().FirstLength;
    const ULONG length = first ? Split().FirstLength : Split().SecondLength;
    std::fill(block_.begin() + offset, block_.begin() + offset + length, fill);
    Latch(first, sequence);
  }
  // The part's status is latched, by the board and by the interrupt routine, without fresh data: the part still
  // carries the driver's sentinel.
  void Latch(bool first, ULONG sequence) {
    board_.LatchPartStatus(kChannel, first, sequence);
    device_->m_nLatchedPart[kChannel] = first ? 1 : 0;
    device_->m_nLatchedSequence[kChannel] = static_cast<LONG>(sequence);
  }
  LONG Deliver() { return device_->DeliverVideoFrame(kChannel); }
  void Allocate(ULONG slot) { ASSERT_EQ(device_->AllocVideoBuffer(kChannel, slot), 0); }
  bool Full(ULONG slot, ULONG buffer) { return device_->m_VideoSlots[kChannel].States[slot][buffer].Full != 0; }
  const UCHAR* Buffer(ULONG slot, ULONG buffer) { return device_->m_VideoSlots[kChannel].Buffers[slot][buffer]; }

  // A whole frame: both parts landed and delivered; the result of the second part's delivery.
  LONG DeliverFrame(ULONG sequence, UCHAR fill) {
    LandPart(true, sequence, fill);
    Deliver();
    LandPart(false, sequence, fill);
    return Deliver();
  }

  sim::family1::Board1 board_{TwoInputs()};  // outlives the machine
  platform::Machine machine_{NoDriver};
  platform::DeviceNode* node_ = machine_.Plug(board_);
  SIZE_T registerBytes_ = 0;
  std::unique_ptr<Device> device_;
  std::vector<UCHAR> block_;
};

TEST_F(Delivery, WholeFrameReachesEverySlotAndRecordsItsGeometry) {
  device_->m_bNoSignal[kChannel] = 0;
  Allocate(0);
  Allocate(5);
  LandPart(true, 7, 0x11);
  EXPECT_EQ(Deliver(), 0);
  EXPECT_FALSE(Full(0, 0));
  LandPart(false, 7, 0x22);
  EXPECT_EQ(Deliver(), 0);
  for (ULONG slot : {0u, 5u}) {
    ASSERT_TRUE(Full(slot, 0));
    EXPECT_EQ(device_->m_VideoSlots[kChannel].WriteIndex[slot], 1);
    EXPECT_EQ(device_->m_VideoSlots[kChannel].States[slot][0].InputWidth, kWidth);
    EXPECT_EQ(device_->m_VideoSlots[kChannel].States[slot][0].InputHeight, kHeight);
    EXPECT_EQ(Buffer(slot, 0)[0], 0x11);
    EXPECT_EQ(Buffer(slot, 0)[Split().FirstLength - 1], 0x11);
    EXPECT_EQ(Buffer(slot, 0)[Split().FirstLength], 0x22);
    EXPECT_EQ(Buffer(slot, 0)[Split().FirstLength + Split().SecondLength - 1], 0x22);
  }
}

// The interrupt routine latches nothing while a part is copied; the board's own status still moves on. A second
// part whose copy was held off until the next frame's first part landed may hold that frame's bytes.
TEST_F(Delivery, ASecondPartCopiedAfterTheNextFramesFirstPartLandedIsDropped) {
  device_->m_bNoSignal[kChannel] = 0;
  Allocate(0);
  LandPart(true, 7, 0x11);
  ASSERT_EQ(Deliver(), 0);
  LandPart(false, 7, 0x22);
  board_.LatchPartStatus(kChannel, true, 8);  // landed while the work item was held off
  Deliver();
  EXPECT_FALSE(Full(0, 0));
  EXPECT_EQ(device_->m_VideoSlots[kChannel].WriteIndex[0], 0);
  EXPECT_EQ(device_->m_VideoSlots[kChannel].FirstPartWritten[0], 0u);
  // The next whole frame fills the same buffer.
  EXPECT_EQ(DeliverFrame(8, 0x33), 0);
  ASSERT_TRUE(Full(0, 0));
  EXPECT_EQ(Buffer(0, 0)[0], 0x33);
  EXPECT_EQ(Buffer(0, 0)[Split().FirstLength], 0x33);
}

TEST_F(Delivery, StaleAndMismatchedPartsAreNotDelivered) {
  device_->m_bNoSignal[kChannel] = 0;
  Allocate(0);
  // A first part that was not written again since the last frame still carries the sentinel.
  LandPart(true, 1, 0x10);
  Deliver();
  LandPart(false, 1, 0x11);
  Deliver();
  ASSERT_TRUE(Full(0, 0));
  Latch(true, 2);  // stale first part
  EXPECT_EQ(Deliver(), -1);
  LandPart(false, 2, 0x21);
  EXPECT_EQ(Deliver(), -1);
  EXPECT_FALSE(Full(0, 1));

  // Parts of different frames.
  LandPart(true, 3, 0x30);
  Deliver();
  LandPart(false, 4, 0x41);
  EXPECT_EQ(Deliver(), -1);
  EXPECT_FALSE(Full(0, 1));
  // The channel resynchronises: a second part alone is dropped, the next whole frame is delivered.
  LandPart(false, 4, 0x42);
  EXPECT_EQ(Deliver(), -1);
  LandPart(true, 5, 0x50);
  Deliver();
  LandPart(false, 5, 0x51);
  EXPECT_EQ(Deliver(), 0);
  EXPECT_TRUE(Full(0, 1));
  EXPECT_EQ(Buffer(0, 1)[0], 0x50);
}

TEST_F(Delivery, ASlotThatJoinsBetweenThePartsWaitsForTheNextFrame) {
  device_->m_bNoSignal[kChannel] = 0;
  Allocate(0);
  LandPart(true, 9, 0x90);
  Deliver();
  Allocate(1);  // a new client arrives after the first part
  LandPart(false, 9, 0x91);
  EXPECT_EQ(Deliver(), 0);
  EXPECT_TRUE(Full(0, 0));
  EXPECT_FALSE(Full(1, 0));  // its buffer never received the first part: nothing of it is delivered
  for (ULONG i = 0; i < Split().FirstLength; ++i) ASSERT_EQ(Buffer(1, 0)[i], platform::kPoolPoison) << i;

  LandPart(true, 10, 0xA0);
  Deliver();
  LandPart(false, 10, 0xA1);
  Deliver();
  EXPECT_TRUE(Full(1, 0));
  EXPECT_EQ(Buffer(1, 0)[0], 0xA0);
}

TEST_F(Delivery, AClientThatDoesNotConsumeMakesTheChannelDropAndIsWoken) {
  device_->m_bNoSignal[kChannel] = 0;
  Allocate(0);
  for (ULONG frame = 0; frame < 3; ++frame) {
    LandPart(true, frame, 0x40);
    Deliver();
    LandPart(false, frame, 0x41);
    ASSERT_EQ(Deliver(), 0);
  }
  // All three buffers are full: the next first part is an overrun.
  KeClearEvent(&device_->m_VideoSlots[kChannel].Events[0]);
  LandPart(true, 3, 0x50);
  Deliver();
  EXPECT_EQ(device_->m_bResync[kChannel], 1);
  EXPECT_EQ(KeReadStateEvent(&device_->m_VideoSlots[kChannel].Events[0]), 1);
  LandPart(false, 3, 0x51);
  EXPECT_EQ(Deliver(), -1);
}

TEST_F(Delivery, GeometryWithoutRoomForTheSentinelIsNeverCopied) {
  device_->m_bNoSignal[kChannel] = 0;
  Allocate(0);
  // No line at all, and parts shorter than two lines (1920 x 1: 2048 and 1792 bytes of 3840-byte lines).
  const std::pair<ULONG, ULONG> geometries[] = {{0, 64}, {1920, 1}, {1920, 2}};
  for (const auto& [width, height] : geometries) {
    board_.SetInput(kChannel, Input(width, height));
    device_->m_ChannelFormat[kChannel][0].InputWidth = width;
    device_->m_ChannelFormat[kChannel][0].InputHeight = height;
    device_->SetFrameSplit(kChannel, width, height);
    LandPart(true, 1, 0x77);
    EXPECT_EQ(Deliver(), -1) << width << "x" << height;
    LandPart(false, 1, 0x78);
    EXPECT_EQ(Deliver(), -1) << width << "x" << height;
    EXPECT_FALSE(Full(0, 0));
  }
}

struct ReportedGeometryCase {
  const char* name;
  sim::InputState reported;  // what the board's registers say while the frame lands
  bool changesAfterFirstPart;  // else before it
};

TEST_F(Delivery, AFrameLandingWhileTheBoardReportsAnotherGeometryIsDropped) {
  // Until the polling thread stores the new geometry, parts come cut at the old split and pass the sentinel test.
  const ReportedGeometryCase cases[] = {
      {"wider", Input(2 * kWidth, kHeight), false},
      {"taller", Input(kWidth, 2 * kHeight), false},
      {"interlaced", Input(kWidth, kHeight, true), false},
      {"lower, between the parts", Input(kWidth, kHeight / 2), true},
      {"interlaced, between the parts", Input(kWidth, kHeight, true), true},
  };
  device_->m_bNoSignal[kChannel] = 0;
  Allocate(0);
  ULONG sequence = 0;
  for (const ReportedGeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.changesAfterFirstPart) board_.SetInput(kChannel, c.reported);
    LandPart(true, ++sequence, 0x20);
    Deliver();
    if (c.changesAfterFirstPart) board_.SetInput(kChannel, c.reported);
    LandPart(false, sequence, 0x21);
    EXPECT_EQ(Deliver(), -1);
    for (ULONG b = 0; b < family1::kCaptureBuffersPerSlot; ++b) EXPECT_FALSE(Full(0, b)) << "buffer " << b;

    // Back at the stored geometry, the next whole frame is delivered.
    board_.SetInput(kChannel, Input(kWidth, kHeight));
    EXPECT_EQ(DeliverFrame(++sequence, 0x30), 0);
    for (family1::FrameBufferState& state : device_->m_VideoSlots[kChannel].States[0]) state.Full = 0;  // consumed
  }
}

// The board reads the part length as a frame begins: the frame in flight when the polling thread programs a new
// length lands at the old split, whole and fresh, and at the size the board now reports. Its upper half would end
// at the old split with the rest of the new first part left from an older frame.
TEST_F(Delivery, AFrameBegunBeforeANewPartLengthIsDropped) {
  const ULONG lastLanded[] = {4, 0xFFFF};  // the sequence number wraps at 16 bits
  device_->m_bNoSignal[kChannel] = 0;
  Allocate(0);
  for (ULONG landed : lastLanded) {
    SCOPED_TRACE(landed);
    device_->SetInputFormat(kChannel, kWidth, kHeight, 0);
    device_->m_bAwaitNewSplit[kChannel] = 0;  // as after a board reset, which restarts the numbering
    const family1::FrameSplit old = Split();
    ASSERT_EQ(DeliverFrame(landed, 0x10), 0);
    device_->m_VideoSlots[kChannel].States[0][0].Full = 0;
    device_->m_VideoSlots[kChannel].WriteIndex[0] = 0;

    board_.SetInput(kChannel, Input(2 * kWidth, kHeight));
    device_->SetInputFormat(kChannel, 2 * kWidth, kHeight, 0);
    ASSERT_GT(Split().FirstLength, old.FirstLength);
    const ULONG inFlight = (landed + 1) & 0xFFFF;
    std::fill(block_.begin(), block_.begin() + old.FirstLength, 0x20);
    Latch(true, inFlight);
    EXPECT_EQ(Deliver(), -1);
    std::fill(block_.begin() + old.FirstLength, block_.begin() + Split().FirstLength + Split().SecondLength, 0x21);
    Latch(false, inFlight);
    EXPECT_EQ(Deliver(), -1);
    EXPECT_FALSE(Full(0, 0));

    // The next frame began at the new length.
    EXPECT_EQ(DeliverFrame((landed + 2) & 0xFFFF, 0x30), 0);
    ASSERT_TRUE(Full(0, 0));
    EXPECT_EQ(Buffer(0, 0)[Split().FirstLength - 1], 0x30);
    device_->m_VideoSlots[kChannel].States[0][0].Full = 0;
    device_->m_VideoSlots[kChannel].WriteIndex[0] = 0;
    board_.SetInput(kChannel, Input(kWidth, kHeight));
  }
}

struct AcceptanceCase {
  ULONG width, height, interlaced;
  LONG accepted;
};

TEST(InputAcceptance, ProgressiveLimitsInterlacedFieldSizesAndEmptyGeometry) {
  const AcceptanceCase cases[] = {
      {1920, 1200, 0, 1}, {1921, 1080, 0, 0}, {1920, 1201, 0, 0}, {1920, 540, 1, 1}, {720, 288, 1, 1},
      {720, 240, 1, 1},   {1280, 720, 1, 0},  {0, 1080, 0, 0},    {1920, 0, 0, 0},   {640, 480, 0, 1},
  };
  for (const AcceptanceCase& c : cases)
    EXPECT_EQ(IsSupportedInputFormat(c.width, c.height, c.interlaced), c.accepted)
        << c.width << "x" << c.height << (c.interlaced ? "i" : "p");
}

struct SplitCase {
  ULONG transport, width, height, first, second;
};

TEST(FrameSplit, FirstPartIsHalfTheFrameRoundedDownTo2048) {
  const SplitCase cases[] = {
      {0, 1920, 1080, 2072576, 2074624}, {1, 1920, 1080, 1554432, 1555968}, {2, 1920, 1080, 1294336, 1297664},
      {0, 1280, 720, 921600, 921600},    {0, 1920, 1200, 2304000, 2304000}, {15, 1920, 1080, 1294336, 1297664},
  };
  for (const SplitCase& c : cases) {
    family1::FrameSplit split = family1::SplitFrame(c.transport, 0, c.width, c.height);
    EXPECT_EQ(split.FirstLength, c.first) << c.transport << " " << c.width << "x" << c.height;
    EXPECT_EQ(split.SecondLength, c.second) << c.transport << " " << c.width << "x" << c.height;
  }
}

}  // namespace
