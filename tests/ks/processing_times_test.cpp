// The class driver's timing of a pin's frames: the histogram's median and worst over known times, and which passes
// a frame's time is made of.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ks/pin.h"
#include "platform/ks/processing_times.h"
#include "tests/ks/ks_session.h"
#include "tests/ks/test_rig.h"

namespace {

struct HistogramCase {
  const char* what;
  std::vector<uint64_t> nanoseconds;
  uint64_t median;  // the true median: the middle time, the lower one of an even count
  uint64_t worst;
};

// `count` frames of `usual` nanoseconds, then one of `slow`.
std::vector<uint64_t> OneSlowAmong(size_t count, uint64_t usual, uint64_t slow) {
  std::vector<uint64_t> times(count, usual);
  times.push_back(slow);
  return times;
}

// Times below 64 ns are kept exactly; above, the median may be off by 1/64 of itself.
const HistogramCase kHistogramCases[] = {
    {"no frame", {}, 0, 0},
    {"one frame", {7}, 7, 7},
    {"an odd count, unsorted", {40, 10, 30}, 30, 40},
    {"an even count takes the lower middle", {4, 1, 3, 2}, 2, 4},
    {"milliseconds", {1'000'000, 5'000'000, 2'000'000}, 2'000'000, 5'000'000},
    {"one slow frame among many", OneSlowAmong(999, 520'000, 1'310'000), 520'000, 1'310'000},
    {"a worst beyond the last bucket", {100'000'000'000, 2'000, 1'000}, 2'000, 100'000'000'000},
};

TEST(ProcessingTimeHistogram, AnswersTheMedianAndTheWorstOfKnownTimes) {
  for (const HistogramCase& c : kHistogramCases) {
    platform::ProcessingTimeHistogram histogram;
    for (uint64_t t : c.nanoseconds) histogram.Add(t);
    const platform::ProcessingTimes times = histogram.Summary();
    EXPECT_EQ(times.frames, c.nanoseconds.size()) << c.what;
    EXPECT_EQ(times.worstNs, c.worst) << c.what;
    EXPECT_LE(times.medianNs, times.worstNs) << c.what;
    if (c.median < 64)
      EXPECT_EQ(times.medianNs, c.median) << c.what;
    else
      EXPECT_NEAR(static_cast<double>(times.medianNs), static_cast<double>(c.median), c.median / 64.0) << c.what;
  }
}

// The pin processes in RUN only: in PAUSE no pass of the filter runs, and the test plays the passes itself with
// times of its own choosing.
class FrameTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.CreateCapturePin(), STATUS_SUCCESS);
    ASSERT_EQ(session_.SetState(KSSTATE_PAUSE), STATUS_SUCCESS);
  }
  // One pass over the pin's leading edge that uses `used` bytes of its frame (ending it when `terminate`) and took
  // `nanoseconds`.
  void Pass(ULONG used, bool terminate, uint64_t nanoseconds) {
    KSPROCESSPIN processPin{};
    processPin.Pin = session_.Pin();
    Queue().PrepareProcessPin(&processPin);
    processPin.BytesUsed = used;
    processPin.Terminate = terminate ? TRUE : FALSE;
    Queue().FinishProcessPin(&processPin, nanoseconds);
  }
  platform::StreamQueue& Queue() { return platform::PinRecordOf(session_.Pin(), "test")->queue; }
  platform::ProcessingTimes Times() { return platform::PinRecordOf(session_.Pin(), "test")->processingTimes.Summary(); }

  ks_test::Rig rig_{1};
  ks_test::Session session_;
};

TEST_F(FrameTimes, AFrameTakesTheTimeOfThePassesThatFilledItAndOnlyAFrameWithDataCounts) {
  ks_test::PendingRead filled(1000);
  ks_test::PendingRead empty(1000);
  ASSERT_EQ(session_.Queue(filled), STATUS_PENDING);
  ASSERT_EQ(session_.Queue(empty), STATUS_PENDING);

  Pass(300, false, 10);
  Pass(0, false, 50);  // nothing new for the frame: no part of its time
  Pass(700, false, 20);  // fills it: the frame completes
  ASSERT_TRUE(filled.done.load());
  EXPECT_EQ(filled.Header().DataUsed, 1000u);
  platform::ProcessingTimes times = Times();
  EXPECT_EQ(times.frames, 1u);
  EXPECT_EQ(times.medianNs, 30u);
  EXPECT_EQ(times.worstNs, 30u);

  Pass(0, true, 40);  // ends the next frame with nothing in it
  ASSERT_TRUE(empty.done.load());
  EXPECT_EQ(empty.Header().DataUsed, 0u);
  times = Times();
  EXPECT_EQ(times.frames, 1u) << "a frame that came back empty was delivered without a picture";
  EXPECT_EQ(times.worstNs, 30u);
}

}  // namespace
