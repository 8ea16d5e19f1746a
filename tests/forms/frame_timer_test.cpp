// The frame timer of families 7 to 9: the grid its due times keep, what one tick does in each state it can find,
// its pacing of a filter until Stop, Stop racing the ticks, and the timer resolution it holds.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "driver/forms/video/frame_timer.h"
#include "platform/kernel/timer_resolution.h"
#include "platform/ks/filter.h"
#include "platform/ks/ks_device.h"
#include "tests/support/wait_until.h"

namespace {

using forms::FrameTimer;
using forms::NextDueTime;
using platform::OutstandingTimerResolutionRequests;
using test_support::WaitUntil;

// Frame periods in 100 ns units.
constexpr LONGLONG kNtsc = 333667;     // 29.97 frames per second
constexpr LONGLONG kDouble = 166833;   // 59.94 frames per second
constexpr LONGLONG kLong = 100000000;  // 10 s: a timer set this far off never fires during a test
// A system time of 2024 (100 ns units since 1601), so that the grid is computed at the magnitudes it meets.
constexpr LONGLONG kOrigin = 133500000000000000;

TEST(FrameTimerGrid, TheNextDueTimeIsTheFirstGridPointStrictlyAfterNow) {
  // `now` and `next` relative to the previous due time.
  struct Case {
    const char* what;
    LONGLONG period;
    LONGLONG now;
    LONGLONG next;
  };
  const Case cases[] = {
      {"on time", kNtsc, 100, kNtsc},
      {"just before the next point", kNtsc, kNtsc - 1, kNtsc},
      {"exactly at the next point, which is skipped", kNtsc, kNtsc, 2 * kNtsc},
      {"1.1 periods late: no tick at once for the missed point", kNtsc, kNtsc * 11 / 10, 2 * kNtsc},
      {"1.5 periods late", kNtsc, kNtsc * 3 / 2, 2 * kNtsc},
      {"five periods missed", kNtsc, 5 * kNtsc + 7, 6 * kNtsc},
      {"59.94 per second, 10.5 periods late", kDouble, kDouble * 21 / 2, 11 * kDouble},
      {"the clock behind the previous due time", kNtsc, -kNtsc, kNtsc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NextDueTime(kOrigin, c.period, kOrigin + c.now), kOrigin + c.next);
  }
}

// From the previous due time on (the table has the clock behind it).
TEST(FrameTimerGrid, AroundEveryGridPointTheNextDueTimeStaysOnTheGridWithinOnePeriod) {
  for (LONGLONG period : {kNtsc, kDouble, LONGLONG{1}, LONGLONG{10000}}) {
    for (LONGLONG k = 0; k <= 6; ++k) {
      for (LONGLONG offset : {LONGLONG{-1}, LONGLONG{0}, LONGLONG{1}, period / 2}) {
        const LONGLONG now = kOrigin + k * period + offset;
        if (now < kOrigin) continue;
        const LONGLONG next = NextDueTime(kOrigin, period, now);
        SCOPED_TRACE(testing::Message() << "period " << period << ", now " << now - kOrigin);
        EXPECT_EQ((next - kOrigin) % period, 0) << "off the grid";
        EXPECT_GT(next, now);
        EXPECT_LE(next - now, period) << "a grid point after now was passed over";
        EXPECT_GE(next, kOrigin + period);
      }
    }
  }
}

// A filter as the class driver holds it, with no Process dispatch: each attempt is counted and finds nothing to
// run. Every test leaves the timer stopped and the resolution requests as it found them.
class FrameTimerTest : public ::testing::Test {
 protected:
  FrameTimerTest() {
    platform::InitKsObject(device_.ks, platform::KsObjectKind::kDevice, nullptr, &device_.mutex, &device_);
    platform::InitKsObject(filter_.ks, platform::KsObjectKind::kFilter, &device_.ks.header, &filter_.control,
                           &filter_);
    filter_.ks.object.Descriptor = &descriptor_;
  }
  void TearDown() override {
    timer_.Stop();
    EXPECT_EQ(OutstandingTimerResolutionRequests(), requestsBefore_);
  }

  PKSFILTER Filter() { return &filter_.ks.object; }
  int Attempts() const { return filter_.minidriverAttempts; }
  // Nothing of the timer is left armed, queued or inside a tick. Cancelling finds out, and changes nothing then.
  static void ExpectIdle(FrameTimer& timer) {
    EXPECT_FALSE(KeCancelTimer(&timer.m_Timer)) << "the timer is still armed";
    EXPECT_FALSE(KeRemoveQueueDpc(&timer.m_Dpc)) << "a tick is still queued";
    EXPECT_EQ(timer.m_bInTick, 0);
  }

  platform::DeviceRecord device_;
  platform::FilterRecord filter_{device_};
  KSFILTER_DESCRIPTOR descriptor_{};
  FrameTimer timer_;
  const int requestsBefore_ = OutstandingTimerResolutionRequests();
};

TEST_F(FrameTimerTest, StartPacesAtThePeriodGivenOrAtOneFrameOf2997) {
  struct Case {
    LONGLONG given;
    LONGLONG period;
  };
  const Case cases[] = {{0, kNtsc}, {-1, kNtsc}, {-kDouble, kNtsc}, {kDouble, kDouble}, {kLong, kLong}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "period given " << c.given);
    timer_.Start(Filter(), c.given);
    timer_.Stop();
    EXPECT_EQ(timer_.m_qwPeriod, c.period);
  }
}

// One tick, called as the timer's DPC calls it, in each state it can find. The timer Start armed is cancelled first,
// so whatever is armed afterwards the tick armed.
TEST_F(FrameTimerTest, ATickAsksForAPassAndRearmsOnTheGridOnlyWhenRunningAndOutsideAnotherTick) {
  enum class State { kRunning, kInsideAnotherTick, kStopped };
  struct Case {
    const char* what;
    State state;
    int attempts;
    LONGLONG periodsOn;  // how far the due time moves
    bool armed;
    LONG guardAfter;
  };
  const Case cases[] = {
      {"running", State::kRunning, 1, 1, true, 0},
      {"while another tick holds the guard", State::kInsideAnotherTick, 0, 0, false, 1},
      {"after Stop", State::kStopped, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameTimer timer;
    LARGE_INTEGER before, after;
    KeQuerySystemTime(&before);
    timer.Start(Filter(), kLong);
    KeQuerySystemTime(&after);
    const LONGLONG firstDue = timer.m_qwNextDue;
    EXPECT_GE(firstDue, before.QuadPart + kLong) << "due times are absolute system times";
    EXPECT_LE(firstDue, after.QuadPart + kLong);
    ASSERT_TRUE(KeCancelTimer(&timer.m_Timer)) << "Start arms the timer";
    if (c.state == State::kStopped) timer.Stop();
    if (c.state == State::kInsideAnotherTick) timer.m_bInTick = 1;

    const int attempts = Attempts();
    KIRQL irql;
    KeRaiseIrql(DISPATCH_LEVEL, &irql);
    FrameTimer::Tick(&timer.m_Dpc, &timer, nullptr, nullptr);
    KeLowerIrql(irql);

    EXPECT_EQ(Attempts() - attempts, c.attempts);
    EXPECT_EQ(timer.m_qwNextDue, firstDue + c.periodsOn * kLong);
    EXPECT_EQ(timer.m_bInTick, c.guardAfter);
    EXPECT_EQ(KeCancelTimer(&timer.m_Timer) != FALSE, c.armed);
    timer.m_bInTick = 0;
    timer.Stop();
  }
}

TEST_F(FrameTimerTest, ARunningTimerAsksForPassesUntilStopAndNeverAfter) {
  constexpr LONGLONG kPeriod = 20000;  // 2 ms
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run == 1 ? "first start" : "started again after Stop");
    const int before = Attempts();
    timer_.Start(Filter(), kPeriod);
    ASSERT_TRUE(WaitUntil([&] { return Attempts() >= before + 3; }));
    timer_.Stop();
    const int stopped = Attempts();
    ExpectIdle(timer_);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // ten periods
    EXPECT_EQ(Attempts(), stopped) << "a tick ran after Stop returned";
  }
}

// Stops landing at every point of a tick: before it, during its attempt, between its running test and its re-arm.
TEST_F(FrameTimerTest, StopRacingTheTicksLeavesNothingArmedQueuedOrRunning) {
  constexpr LONGLONG kPeriod = 1000;  // 0.1 ms
  for (int cycle = 0; cycle < 100; ++cycle) {
    SCOPED_TRACE(cycle);
    timer_.Start(Filter(), kPeriod);
    std::this_thread::sleep_for(std::chrono::microseconds(50 * (cycle % 7)));
    timer_.Stop();
    ExpectIdle(timer_);
    if (HasFailure()) break;
  }
}

TEST_F(FrameTimerTest, StopReleasesTheResolutionStartRequestedOnceAndNothingElse) {
  timer_.Stop();  // never started: a release now would be one too many
  EXPECT_EQ(OutstandingTimerResolutionRequests(), requestsBefore_);
  ExpectIdle(timer_);
  timer_.Start(Filter(), kNtsc);
  EXPECT_EQ(OutstandingTimerResolutionRequests(), requestsBefore_ + 1);
  timer_.Stop();
  EXPECT_EQ(OutstandingTimerResolutionRequests(), requestsBefore_);
  timer_.Stop();
  EXPECT_EQ(OutstandingTimerResolutionRequests(), requestsBefore_);
  ExpectIdle(timer_);
}

}  // namespace
