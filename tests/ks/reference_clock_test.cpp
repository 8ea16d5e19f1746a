// A pin's reference clock: none until an application assigns a master clock, then an interface with a reference
// count that the minidriver must balance by the time the pin closes.
#include <gtest/gtest.h>

#include "tests/ks/ks_session.h"
#include "tests/ks/test_driver_control.h"
#include "tests/ks/test_rig.h"

namespace {

TEST(ReferenceClock, APinHasAClockOnceOneIsAssignedAndItsTimeRuns) {
  ks_test::Rig rig(1);
  ks_test::Session session;
  ASSERT_EQ(session.CreateCapturePin(), STATUS_SUCCESS);
  PIKSREFERENCECLOCK clock = nullptr;
  EXPECT_EQ(KsPinGetReferenceClockInterface(session.Pin(), &clock), STATUS_DEVICE_NOT_READY);
  EXPECT_EQ(clock, nullptr);

  ASSERT_EQ(session.AssignClock(), STATUS_SUCCESS);
  ASSERT_EQ(KsPinGetReferenceClockInterface(session.Pin(), &clock), STATUS_SUCCESS);
  const LONGLONG first = clock->GetTime();
  LONGLONG system = 0;
  EXPECT_GE(clock->GetCorrelatedTime(&system), first);
  EXPECT_GE(system, first);
  KSSTATE state = KSSTATE_STOP;
  EXPECT_EQ(clock->GetState(&state), STATUS_SUCCESS);
  EXPECT_EQ(state, KSSTATE_RUN);
  EXPECT_EQ(clock->AddRef(), 2u);
  EXPECT_EQ(clock->Release(), 1u);
  EXPECT_EQ(clock->Release(), 0u);
  ASSERT_EQ(session.SetState(KSSTATE_RUN), STATUS_SUCCESS);
  ASSERT_EQ(session.SetState(KSSTATE_STOP), STATUS_SUCCESS);
  session.ClosePin();
  EXPECT_TRUE(ks_test::LastPinHadClock());
}

TEST(ReferenceClockDeathTest, ClosingAPinWhoseMinidriverStillHoldsItsClockStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ks_test::Rig rig(1);
        ks_test::Session session;
        session.CreateCapturePin();
        session.AssignClock();
        ks_test::Knobs().holdClockAfterStop = true;
        session.SetState(KSSTATE_ACQUIRE);
        session.ClosePin();
      },
      "still holds references to the pin's reference clock");
}

}  // namespace
