// The leading edge of a pin's queue through the stream-pointer calls: locking, advancing through a frame and past
// it, and what the completed frames report.
#include <gtest/gtest.h>

#include "tests/ks/ks_session.h"
#include "tests/ks/test_rig.h"

namespace {

class StreamPointers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.CreateCapturePin(), STATUS_SUCCESS);
    // In PAUSE the pin (which processes in RUN only) keeps its frames queued for the calls under test.
    ASSERT_EQ(session_.SetState(KSSTATE_PAUSE), STATUS_SUCCESS);
  }
  ks_test::Rig rig_{1};
  ks_test::Session session_;
};

TEST_F(StreamPointers, TheLeadingEdgeWalksThroughFramesAndCompletesThem) {
  EXPECT_EQ(KsPinGetLeadingEdgeStreamPointer(session_.Pin(), KSSTREAM_POINTER_STATE_LOCKED), nullptr);
  ks_test::PendingRead first(1000);
  ks_test::PendingRead second(500);
  ASSERT_EQ(session_.Queue(first), STATUS_PENDING);
  ASSERT_EQ(session_.Queue(second), STATUS_PENDING);

  PKSSTREAM_POINTER edge = KsPinGetLeadingEdgeStreamPointer(session_.Pin(), KSSTREAM_POINTER_STATE_LOCKED);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->Pin, session_.Pin());
  EXPECT_EQ(edge->Offset, &edge->OffsetOut);
  EXPECT_EQ(edge->OffsetOut.Count, 1000u);
  EXPECT_EQ(edge->OffsetOut.Remaining, 1000u);
  EXPECT_EQ(edge->OffsetOut.Data, first.data.data());
  EXPECT_NE(edge->StreamHeader, &first.Header()) << "the class driver works on its own copy of the header";
  EXPECT_EQ(edge->StreamHeader->FrameExtent, 1000u);

  ASSERT_EQ(KsStreamPointerAdvanceOffsets(edge, 0, 300, FALSE), STATUS_SUCCESS);
  EXPECT_EQ(edge->OffsetOut.Remaining, 700u);
  EXPECT_EQ(edge->OffsetOut.Data, first.data.data() + 300);
  EXPECT_FALSE(first.done.load());

  ASSERT_EQ(KsStreamPointerAdvance(edge), STATUS_SUCCESS);
  ASSERT_TRUE(first.done.load());
  EXPECT_EQ(first.status.load(), STATUS_SUCCESS);
  EXPECT_EQ(first.Header().DataUsed, 300u);
  EXPECT_EQ(edge->OffsetOut.Count, 500u);

  edge->StreamHeader->OptionsFlags = KSSTREAM_HEADER_OPTIONSF_ENDOFSTREAM;
  KsStreamPointerUnlock(edge, TRUE);
  ASSERT_TRUE(second.done.load());
  EXPECT_EQ(second.Header().DataUsed, 0u);
  EXPECT_EQ(second.Header().OptionsFlags, static_cast<ULONG>(KSSTREAM_HEADER_OPTIONSF_ENDOFSTREAM))
      << "what the minidriver wrote into the header reaches the application";
  EXPECT_EQ(KsPinGetLeadingEdgeStreamPointer(session_.Pin(), KSSTREAM_POINTER_STATE_LOCKED), nullptr);
}

// A minidriver that stamps a frame it leaves queued (FrameExtent 0, as a "nothing new" pass may) does not shrink the
// buffer the next pass is offered: the class driver keeps the frame's size as the application gave it.
TEST_F(StreamPointers, HeaderFieldsWrittenOnAQueuedFrameDoNotChangeItsBuffer) {
  ks_test::PendingRead read(1000);
  ASSERT_EQ(session_.Queue(read), STATUS_PENDING);
  PKSSTREAM_POINTER edge = KsPinGetLeadingEdgeStreamPointer(session_.Pin(), KSSTREAM_POINTER_STATE_LOCKED);
  ASSERT_NE(edge, nullptr);
  edge->StreamHeader->FrameExtent = 0;
  edge->StreamHeader->DataUsed = 0;
  KsStreamPointerUnlock(edge, FALSE);
  edge = KsPinGetLeadingEdgeStreamPointer(session_.Pin(), KSSTREAM_POINTER_STATE_LOCKED);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->OffsetOut.Remaining, 1000u);
  KsStreamPointerUnlock(edge, TRUE);
  EXPECT_TRUE(read.done.load());
}

TEST_F(StreamPointers, AdvancingPastTheLastFrameReportsDeviceNotReady) {
  ks_test::PendingRead only(64);
  ASSERT_EQ(session_.Queue(only), STATUS_PENDING);
  PKSSTREAM_POINTER edge = KsPinGetLeadingEdgeStreamPointer(session_.Pin(), KSSTREAM_POINTER_STATE_LOCKED);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(KsStreamPointerAdvanceOffsets(edge, 0, 64, FALSE), STATUS_DEVICE_NOT_READY) << "a full frame completes";
  ASSERT_TRUE(only.done.load());
  EXPECT_EQ(only.Header().DataUsed, 64u);
}

TEST(StreamPointerDeathTest, OverrunningAFrameOrLockingTwiceStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ks_test::Rig rig(1);
        ks_test::Session session;
        session.CreateCapturePin();
        session.SetState(KSSTATE_PAUSE);
        ks_test::PendingRead read(64);
        session.Queue(read);
        KsStreamPointerAdvanceOffsets(KsPinGetLeadingEdgeStreamPointer(session.Pin(), KSSTREAM_POINTER_STATE_LOCKED),
                                      0, 65, FALSE);
      },
      "past the end of the frame");
  EXPECT_DEATH(
      {
        ks_test::Rig rig(1);
        ks_test::Session session;
        session.CreateCapturePin();
        session.SetState(KSSTATE_PAUSE);
        ks_test::PendingRead read(64);
        session.Queue(read);
        KsPinGetLeadingEdgeStreamPointer(session.Pin(), KSSTREAM_POINTER_STATE_LOCKED);
        KsPinGetLeadingEdgeStreamPointer(session.Pin(), KSSTREAM_POINTER_STATE_LOCKED);
      },
      "locked already");
}

}  // namespace
