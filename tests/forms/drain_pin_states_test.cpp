// The drain-event pin steps over the drain test family, two pins on one filter: a Stop of one pin while the other
// streams, format changes (a refused one leaves streaming alone; an applied one drains and pauses the filter until
// the next ACQUIRE or RUN), a processing pass that outlasts the drain, a failed ACQUIRE, and the pin count a Stop
// gives back.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "driver/common/ks_guids.h"
#include "driver/forms/video/video_pin.h"
#include "driver/lib/osd/frame_canvas.h"
#include "platform/kernel/debug_log.h"
#include "platform/kernel/pool.h"
#include "tests/forms/drain_family.h"

namespace {

using drain_family::Call;
using drain_family::Connection;
using drain_family::Filter;
using drain_family::Pin;
using drain_family::kNoSlot;
using drain_family::MakeConnection;
using drain_family::Rig;

constexpr ULONG kCapture = 0;
constexpr ULONG kPreview = 1;
// The start of the family's drain warning as logged with exactly one pass held.
constexpr char kDrainTimeout[] = "drain timeout inProcess=1";

// A frame is 64 * 16 * 2 = 2048 bytes, well within the family's 0x10000-byte capture buffers.
const Connection kYuy2 = MakeConnection(64, 16, ks_guids::kFourccYuy2, 16);

// Counts live pool blocks across the whole process, not per rig. The family's pin format and pin
// buffer tags are 0, so tag 0 covers those blocks; the fixture's own pins hold some too, which is
// why the tests compare against an earlier count.
size_t BlocksOf(uint32_t tag) {
  size_t count = 0;
  for (const platform::PoolBlock& block : platform::OutstandingPool())
    if (block.tag == tag) ++count;
  return count;
}

// Polls every 5 ms and gives up with false after 30 seconds, so a drain that never warns fails the
// test instead of hanging it.
bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Each test gets a new rig with both pins in STOP. The debug log outlives a test, so it is cleared
// first; otherwise an earlier drain warning would upset the checks that none was logged.
class DrainPinStates : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ClearDebugLog();
    ASSERT_NE(rig_.AddPin(kCapture, kYuy2), nullptr);
    ASSERT_NE(rig_.AddPin(kPreview, kYuy2), nullptr);
  }
  // kNoSlot is 3, one past the last slot, so the comparison keeps a pin without a slot from
  // indexing beyond the array.
  bool SlotAllocated(LONG slot) { return slot < static_cast<LONG>(kNoSlot) && rig_.device.VideoSlotAllocated(0, slot); }
  // Only the latest call counts: a channel stopped and then started again is not stopped.
  bool ChannelStopped() {
    return !rig_.device.calls.empty() && rig_.device.calls.back() == std::make_pair(Call::Stop, ULONG{0});
  }

  Rig rig_;
};

TEST_F(DrainPinStates, StoppingOnePinLeavesTheOtherStreamingAndTheLastStopDrainsAndStops) {
  ASSERT_EQ(rig_.Step(kCapture, KSSTATE_RUN), STATUS_SUCCESS);
  ASSERT_EQ(rig_.Step(kPreview, KSSTATE_RUN), STATUS_SUCCESS);
  Filter* filter = rig_.filter;
  // Both slots are noted while the pins stream, since a Stop resets the pin's index to kNoSlot.
  const LONG captureSlot = rig_.PinOf(kCapture)->VideoInfoIndex;
  const LONG previewSlot = rig_.PinOf(kPreview)->VideoInfoIndex;
  ASSERT_EQ(filter->VideoPinRefCount, 2);

  ASSERT_EQ(rig_.Step(kCapture, KSSTATE_STOP), STATUS_SUCCESS);
  EXPECT_EQ(filter->m_bFilterStopping, 0) << "processing of the preview pin goes on";
  EXPECT_EQ(filter->m_nStreamState, 1);
  EXPECT_FALSE(ChannelStopped());
  EXPECT_FALSE(SlotAllocated(captureSlot)) << "no pass was running: the slot goes at once";
  EXPECT_EQ(rig_.PinOf(kCapture)->VideoInfoIndex, static_cast<LONG>(kNoSlot));
  EXPECT_EQ(filter->Active, previewSlot) << "the filter moves to the slot its preview pin holds";
  EXPECT_EQ(rig_.PinOf(kCapture)->m_pCanvas, nullptr);

  ASSERT_EQ(rig_.Step(kPreview, KSSTATE_STOP), STATUS_SUCCESS);
  EXPECT_EQ(filter->m_bFilterStopping, 1) << "the last pin's Stop pauses the filter";
  EXPECT_EQ(filter->m_nStreamState, 0);
  EXPECT_TRUE(ChannelStopped());
  EXPECT_EQ(filter->Active, static_cast<LONG>(kNoSlot));
  EXPECT_FALSE(platform::DebugLogContains(kDrainTimeout));
}

// The preview pin keeps the count at 1, so each round must go 1, 2, 1. If the Stop left the pin's
// counted flag set, the second ACQUIRE would not count it, which a single round could not show.
TEST_F(DrainPinStates, AStopGivesItsCountBackSoThatTheNextAcquireCountsThePinAgain) {
  ASSERT_EQ(rig_.Step(kPreview, KSSTATE_RUN), STATUS_SUCCESS);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(rig_.Step(kCapture, KSSTATE_ACQUIRE), STATUS_SUCCESS);
    EXPECT_EQ(rig_.filter->VideoPinRefCount, 2);
    ASSERT_EQ(rig_.Step(kCapture, KSSTATE_STOP), STATUS_SUCCESS);
    EXPECT_EQ(rig_.filter->VideoPinRefCount, 1);
    EXPECT_EQ(rig_.PinOf(kCapture)->counted, 0);
  }
  ASSERT_EQ(rig_.Step(kPreview, KSSTATE_STOP), STATUS_SUCCESS);
  EXPECT_EQ(rig_.filter->VideoPinRefCount, 0);
  EXPECT_TRUE(platform::DebugLogLinesWith("stop ignored").empty());
  EXPECT_TRUE(platform::DebugLogLinesWith("negative").empty());
}

TEST_F(DrainPinStates, ARefusedFormatChangeNeitherDrainsNorPausesTheFilter) {
  ASSERT_EQ(rig_.Step(kPreview, KSSTATE_RUN), STATUS_SUCCESS);
  ASSERT_EQ(rig_.Step(kCapture, KSSTATE_ACQUIRE), STATUS_SUCCESS);
  // A pass is inside: a drain would wait for it, time out and warn.
  rig_.HoldPass();
  // The capture pin is in ACQUIRE, and that is what refuses the change. The check is an EXPECT so
  // that the held pass is released even if it fails.
  EXPECT_EQ(rig_.ChangeFormat(kCapture, MakeConnection(32, 16, ks_guids::kFourccYuy2, 16)),
            STATUS_INVALID_DEVICE_STATE);
  rig_.ReleasePass();
  EXPECT_EQ(rig_.filter->m_bFilterStopping, 0);
  EXPECT_FALSE(platform::DebugLogContains(kDrainTimeout));
  EXPECT_EQ(rig_.PinOf(kCapture)->m_pVideoInfo->bmiHeader.biWidth, 64) << "the format stays as it was";
}

TEST_F(DrainPinStates, AnAppliedFormatChangePausesTheFilterUntilAPinAcquiresOrRuns) {
  ASSERT_EQ(rig_.Step(kPreview, KSSTATE_RUN), STATUS_SUCCESS);
  // Here the capture pin is still in STOP, so the change is applied even though the other pin
  // runs.
  EXPECT_EQ(rig_.ChangeFormat(kCapture, MakeConnection(32, 16, ks_guids::kFourccYuy2, 16)), STATUS_SUCCESS);
  EXPECT_EQ(rig_.PinOf(kCapture)->m_pVideoInfo->bmiHeader.biWidth, 32);
  EXPECT_EQ(rig_.filter->m_bFilterStopping, 1) << "the preview pin's frames pause";
  EXPECT_EQ(rig_.filter->m_nStreamState, 1) << "its stream is not stopped";
  // The pin that acquires need not be the one that was streaming: the flag belongs to the filter,
  // so this lets the preview pin's frames go on.
  ASSERT_EQ(rig_.Step(kCapture, KSSTATE_ACQUIRE), STATUS_SUCCESS);
  EXPECT_EQ(rig_.filter->m_bFilterStopping, 0);
}

TEST_F(DrainPinStates, AnAppliedChangeGoesOnAfterADrainThatTimedOut) {
  rig_.HoldPass();
  // ChangeFormat blocks this thread while it waits for the pass, so the release has to come from
  // another one. Waiting for the warning makes the order certain: the drain times out first, and
  // the pass leaves afterwards.
  std::thread pass([&] {
    // The pass ends once the drain gave up on it; the old format copy goes only then.
    EXPECT_TRUE(WaitFor([] { return platform::DebugLogContains(kDrainTimeout); }));
    rig_.ReleasePass();
  });
  EXPECT_EQ(rig_.ChangeFormat(kCapture, MakeConnection(32, 16, ks_guids::kFourccYuy2, 16)), STATUS_SUCCESS);
  pass.join();
  EXPECT_EQ(rig_.PinOf(kCapture)->m_pVideoInfo->bmiHeader.biWidth, 32);
}

// A Stop cannot wait for ever, so after the timeout it reports success but keeps what the pass may
// still touch. The next ACQUIRE finds the pass gone and cleans up before taking anything new.
TEST_F(DrainPinStates, APassOutlastingTheLastStopKeepsSlotCanvasAndBufferUntilTheNextAcquire) {
  Pin* pin = rig_.PinOf(kCapture);
  ASSERT_EQ(rig_.Step(kCapture, KSSTATE_RUN), STATUS_SUCCESS);
  const LONG slot = pin->VideoInfoIndex;
  rig_.HoldPass();
  ASSERT_EQ(rig_.Step(kCapture, KSSTATE_STOP), STATUS_SUCCESS);
  // The way down from RUN passes through PAUSE and ACQUIRE, yet only one drain may time out.
  EXPECT_EQ(platform::DebugLogLinesWith(kDrainTimeout).size(), 1u);
  EXPECT_EQ(rig_.filter->m_nStreamState, 0) << "the stream stops after the drain all the same";
  EXPECT_EQ(pin->VideoInfoIndex, slot);
  EXPECT_TRUE(SlotAllocated(slot)) << "the pass may still read the slot's buffers";
  EXPECT_NE(pin->m_pCanvas, nullptr) << "and draw into the canvas";
  EXPECT_NE(pin->m_pFrameBuffer, nullptr) << "over the work buffer";
  EXPECT_EQ(BlocksOf(osd::kYuvCanvasTag), 1u);

  rig_.ReleasePass();
  ASSERT_EQ(rig_.Step(kCapture, KSSTATE_ACQUIRE), STATUS_SUCCESS);
  EXPECT_EQ(pin->VideoInfoIndex, slot) << "the kept slot is taken again";
  EXPECT_EQ(BlocksOf(osd::kYuvCanvasTag), 1u) << "the kept canvas went before the new one was made";
  // With no pass held, this Stop frees at once what the earlier one had to keep.
  ASSERT_EQ(rig_.Step(kCapture, KSSTATE_STOP), STATUS_SUCCESS);
  EXPECT_FALSE(SlotAllocated(slot));
  EXPECT_EQ(BlocksOf(osd::kYuvCanvasTag), 0u);
}

TEST_F(DrainPinStates, WhatAStopKeptGoesWithThePinOnceThePassHasLeft) {
  // Counted while the fixture's pins already exist, so any difference at the end comes from the
  // local rig alone.
  const size_t untaggedBefore = BlocksOf(0);
  {
    // A rig of its own, in an inner scope, so that its destructor has run before the blocks are
    // counted.
    Rig rig;
    ASSERT_NE(rig.AddPin(kCapture, kYuy2), nullptr);
    ASSERT_EQ(rig.Step(kCapture, KSSTATE_RUN), STATUS_SUCCESS);
    rig.HoldPass();
    ASSERT_EQ(rig.Step(kCapture, KSSTATE_STOP), STATUS_SUCCESS);
    ASSERT_NE(rig.PinOf(kCapture)->m_pFrameBuffer, nullptr);
    // Released before the scope ends, since the point is a pin that goes after its pass has left.
    rig.ReleasePass();
  }  // the pin goes, then its filter
  EXPECT_EQ(BlocksOf(0), untaggedBefore) << "the kept slot's capture buffers, work buffer and format copy";
  EXPECT_EQ(BlocksOf(osd::kYuvCanvasTag), 0u) << "the kept canvas went with the pin's bag";
}

// Both cases fail at the canvas, after the work buffer and slot may have been taken, so ACQUIRE
// has to undo its earlier steps. One has a format that no canvas supports; the other has a good
// format and a failing allocation.
TEST_F(DrainPinStates, AFailedAcquireLeavesNothingTaken) {
  struct Case {
    const char* name;
    Connection connection;
    uint32_t failingTag;  // a pool allocation that fails, or 0
    NTSTATUS status;
  };
  const Case cases[] = {
      {"no canvas for the format", MakeConnection(64, 16, 0x47504A4D /* MJPG */, 16), 0, STATUS_INVALID_PARAMETER},
      {"the canvas cannot be made", kYuy2, osd::kYuvCanvasTag, STATUS_INSUFFICIENT_RESOURCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    Pin* pin = rig.AddPin(kCapture, c.connection);
    ASSERT_NE(pin, nullptr);
    // Taken after AddPin so that the pin's format copy is part of the baseline, and only what
    // ACQUIRE allocates can change the count.
    const size_t untaggedBefore = BlocksOf(0);
    if (c.failingTag != 0) platform::FailNextPoolAllocations(c.failingTag, 1);
    EXPECT_EQ(rig.Step(kCapture, KSSTATE_ACQUIRE), c.status);
    // Disarms the fault even if nothing used it up, so that it cannot reach the next case.
    platform::ClearPoolFaults();
    EXPECT_EQ(pin->m_nState, KSSTATE_STOP);
    EXPECT_EQ(pin->m_pFrameBuffer, nullptr);
    EXPECT_EQ(pin->m_pCanvas, nullptr);
    EXPECT_EQ(pin->VideoInfoIndex, static_cast<LONG>(kNoSlot));
    EXPECT_FALSE(rig.device.VideoSlotAllocated(0, 0));
    EXPECT_EQ(rig.filter->VideoPinRefCount, 0);
    EXPECT_EQ(pin->counted, 0);
    EXPECT_EQ(BlocksOf(0), untaggedBefore) << "the slot's capture buffers and the work buffer went";
  }
}

}  // namespace
