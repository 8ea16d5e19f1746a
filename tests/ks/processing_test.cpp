// Filter processing: one pass at a time with attempts remembered, asynchronous attempts on the work item, the
// processing mutex, the IRQL of Process, and pin removal waiting for a running pass.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "platform/kernel/irql.h"
#include "tests/ks/ks_session.h"
#include "tests/ks/test_driver_control.h"
#include "tests/ks/test_rig.h"
#include "tests/support/wait_until.h"

namespace {

// Passes are counted exactly, so the waits check without sleeping between checks.
bool Eventually(const std::function<bool()>& condition) {
  return test_support::WaitUntil(condition, std::chrono::seconds(10), std::chrono::microseconds(0));
}

bool Called(const std::string& call) {
  std::vector<std::string> calls = ks_test::DriverCalls();
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

class Processing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.CreateCapturePin(), STATUS_SUCCESS);
    ASSERT_EQ(session_.SetState(KSSTATE_RUN), STATUS_SUCCESS);
    // Entering RUN attempts processing on the work item: let that pass end before each test starts counting.
    ASSERT_TRUE(Eventually([] { return ks_test::ProcessPasses() >= 1; }));
    KsFilterAcquireProcessingMutex(session_.Filter());
    KsFilterReleaseProcessingMutex(session_.Filter());
    passesBefore_ = ks_test::ProcessPasses();
  }
  void TearDown() override {
    ks_test::SetInsideProcess(nullptr);
    ks_test::Knobs().insideStateChange = nullptr;
  }

  // The next pass stops inside Process until Release(); Entered() tells when it got there.
  void BlockNextPass() {
    ks_test::SetInsideProcess([this] {
      if (blocked_.exchange(true)) return;
      entered_.set_value();
      release_.get_future().wait();
    });
  }
  void WaitEntered() { entered_.get_future().wait(); }
  void Release() { release_.set_value(); }

  ks_test::Rig rig_{1};
  ks_test::Session session_;
  int passesBefore_ = 0;
  std::atomic<bool> blocked_{false};
  std::promise<void> entered_;
  std::promise<void> release_;
};

TEST_F(Processing, AttemptsDuringAPassAreRememberedAndRunOnceAfterIt) {
  BlockNextPass();
  PKSFILTER filter = session_.Filter();
  std::thread runner([filter] { KsFilterAttemptProcessing(filter, FALSE); });
  const std::thread::id runnerId = runner.get_id();
  WaitEntered();
  KsFilterAttemptProcessing(filter, FALSE);  // returns at once: a pass is running
  KsFilterAttemptProcessing(filter, FALSE);
  EXPECT_EQ(ks_test::ProcessPasses(), passesBefore_);
  Release();
  runner.join();
  EXPECT_EQ(ks_test::ProcessPasses(), passesBefore_ + 2) << "the blocked pass and one pass for both attempts";
  EXPECT_EQ(ks_test::LastProcessThread(), runnerId) << "the re-run happens on the thread of the pass";
}

TEST_F(Processing, DispatchLevelFiltersProcessAtDispatchLevelWhereverTheAttemptComesFrom) {
  KsFilterAttemptProcessing(session_.Filter(), FALSE);
  EXPECT_EQ(ks_test::ProcessPasses(), passesBefore_ + 1);
  EXPECT_EQ(ks_test::LastProcessThread(), std::this_thread::get_id());
  EXPECT_EQ(ks_test::LastProcessIrql(), DISPATCH_LEVEL);
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);

  KIRQL old;
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  KsFilterAttemptProcessing(session_.Filter(), FALSE);  // from a DPC, say: runs right here
  KeLowerIrql(old);
  EXPECT_EQ(ks_test::ProcessPasses(), passesBefore_ + 2);

  KsFilterAttemptProcessing(session_.Filter(), TRUE);
  ASSERT_TRUE(Eventually([&] { return ks_test::ProcessPasses() == passesBefore_ + 3; }));
  EXPECT_NE(ks_test::LastProcessThread(), std::this_thread::get_id()) << "asynchronous attempts run on the work item";
  EXPECT_EQ(ks_test::LastProcessIrql(), DISPATCH_LEVEL);
}

TEST_F(Processing, TheProcessingMutexHoldsPassesBackUntilItIsReleased) {
  KsFilterAcquireProcessingMutex(session_.Filter());
  KsFilterAttemptProcessing(session_.Filter(), FALSE);
  EXPECT_EQ(ks_test::ProcessPasses(), passesBefore_);
  KsFilterReleaseProcessingMutex(session_.Filter());
  EXPECT_TRUE(Eventually([&] { return ks_test::ProcessPasses() == passesBefore_ + 1; }));
}

// Slow passes with attempts arriving during each of them (a timer DPC faster than the pass): an application's read,
// which holds processing to queue its frame, must still get in between two passes.
TEST_F(Processing, AWaitingHoldGetsInBetweenPassesWhileAttemptsKeepArriving) {
  PKSFILTER filter = session_.Filter();
  ks_test::SetInsideProcess([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
  std::atomic<bool> attempting{true};
  // Two sources: while one runs the passes, the other keeps asking for more.
  auto attempt = [&] {
    while (attempting) KsFilterAttemptProcessing(filter, FALSE);
  };
  std::thread attempts(attempt);
  std::thread moreAttempts(attempt);
  ASSERT_TRUE(Eventually([&] { return ks_test::ProcessPasses() >= passesBefore_ + 3; }));

  std::atomic<bool> held{false};
  std::thread reader([&] {
    KsFilterAcquireProcessingMutex(filter);
    held = true;
    KsFilterReleaseProcessingMutex(filter);
  });
  EXPECT_TRUE(Eventually([&] { return held.load(); })) << "the hold starved behind back-to-back passes";
  attempting = false;
  attempts.join();
  moreAttempts.join();
  reader.join();
  session_.ClosePin();  // later passes (attempts remembered meanwhile) find no pin and leave the slow knob alone
}

TEST_F(Processing, ClosingAPinWaitsForThePassThatUsesIt) {
  BlockNextPass();
  PKSFILTER filter = session_.Filter();
  std::thread runner([filter] { KsFilterAttemptProcessing(filter, FALSE); });
  WaitEntered();
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    session_.ClosePin();
    closed = true;
  });
  ASSERT_TRUE(Eventually([] { return Called("pin 0 state 3->2"); }));
  EXPECT_FALSE(closed.load()) << "the pin left the pass before the pass ended";
  Release();
  runner.join();
  closer.join();
  EXPECT_TRUE(Called("pin 0 close"));
}

// Inside a DISPATCH_LEVEL pass the wait is refused for its IRQL already.
// An audio pin's Stop waits for its timer DPC, which may be attempting processing: the attempt must not need
// anything the state change holds (the filter control mutex).
TEST_F(Processing, AStateChangeMayWaitForADpcThatAttemptsProcessing) {
  PKSFILTER filter = session_.Filter();
  ks_test::Knobs().insideStateChange = [filter](int from, int to) {
    std::thread dpc([filter] {
      KIRQL old;
      KeRaiseIrql(DISPATCH_LEVEL, &old);
      KsFilterAttemptProcessing(filter, FALSE);
      KeLowerIrql(old);
    });
    dpc.join();
  };
  EXPECT_EQ(session_.SetState(KSSTATE_PAUSE), STATUS_SUCCESS);
  EXPECT_EQ(ks_test::ProcessPasses(), passesBefore_ + 1) << "the pin was still running when the DPC attempted";
  EXPECT_EQ(session_.SetState(KSSTATE_ACQUIRE), STATUS_SUCCESS);
  EXPECT_EQ(ks_test::ProcessPasses(), passesBefore_ + 1) << "a paused pin that processes in RUN only closes the gate";
}

TEST(ProcessingDeathTest, TakingTheProcessingMutexInsideProcessStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ks_test::Rig rig(1);
        ks_test::Session session;
        session.CreateCapturePin();
        session.SetState(KSSTATE_RUN);
        PKSFILTER filter = session.Filter();
        ks_test::SetInsideProcess([filter] { KsFilterAcquireProcessingMutex(filter); });
        KsFilterAttemptProcessing(filter, FALSE);
      },
      "KsFilterAcquireProcessingMutex");
}

}  // namespace
