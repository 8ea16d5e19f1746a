// The summary's counting rules on made-up runs of frames: repeats by frame number or by bytes, message frames and
// input changes ending a run, losses from frame numbers and presentation times with the usual step measured, the
// driver's drop count beside them, frames missing after a stream stops, and the rate a stream delivered at.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "tools/capture/frame_tally.h"
#include "tools/capture/video_format.h"

namespace capture_tool {
namespace {

constexpr int64_t kFrame60 = 166667;  // 100 ns units

FrameObservation Stamped(uint32_t stamp) {
  FrameObservation f;
  f.stamp = stamp;
  return f;
}
FrameObservation Unstamped(bool sameBytes) {
  FrameObservation f;
  f.sameBytesAsPrevious = sameBytes;
  return f;
}
FrameObservation Message(bool sameBytes = false) {
  FrameObservation f = Unstamped(sameBytes);
  f.message = true;
  return f;
}
FrameObservation Incomplete() {
  FrameObservation f;
  f.incomplete = true;
  return f;
}
FrameObservation WithDrops(FrameObservation f, int64_t drops) {
  f.driverDrops = drops;
  return f;
}
FrameObservation AtTime(FrameObservation f, int64_t time) {
  f.time = time;
  f.arrival = time;
  return f;
}
FrameObservation AfterInputChange(FrameObservation f) {
  f.inputChanged = true;
  return f;
}

// Pictures stamped `first` on, one a frame at 60 fps, with the frame numbers and times of `skipped` left out.
std::vector<FrameObservation> Run60(uint32_t first, uint32_t count, std::vector<uint32_t> skipped = {}) {
  std::vector<FrameObservation> frames;
  for (uint32_t n = first; n < first + count; ++n)
    if (std::find(skipped.begin(), skipped.end(), n) == skipped.end())
      frames.push_back(AtTime(Stamped(n), int64_t{n} * kFrame60));
  return frames;
}

struct Expected {
  uint64_t delivered, pictures, stamped, repeated, messages, incomplete, driverDropped;
  uint64_t byFrameNumber, byTimeStamp;
};

TEST(FrameTally, CountsRunsOfFramesByTheSummarysRules) {
  struct Case {
    const char* name;
    std::vector<FrameObservation> frames;
    Expected tally;
  };
  const Case cases[] = {
      {"consecutive stamps", {Stamped(0), Stamped(1), Stamped(2), Stamped(3)}, {4, 4, 4, 0, 0, 0, 0, 0, 0}},
      {"the same stamp again is a repeat", {Stamped(5), Stamped(5), Stamped(6), Stamped(6)}, {4, 4, 4, 2, 0, 0, 0, 0, 0}},
      {"stamps skipped are lost frames", {Stamped(1), Stamped(2), Stamped(3), Stamped(6)}, {4, 4, 4, 0, 0, 0, 0, 2, 0}},
      {"the usual step is measured: every other stamp (a 60 Hz input at 30 fps)",
       {Stamped(0), Stamped(2), Stamped(4), Stamped(8), Stamped(10), Stamped(11)},
       {6, 6, 6, 0, 0, 0, 0, 1, 0}},
      {"a message frame ends the run: no gap across it",
       {Stamped(1), Stamped(2), Message(), Message(true), Stamped(90), Stamped(91)},
       {6, 4, 4, 0, 2, 0, 0, 0, 0}},
      {"an input change ends the run", {Stamped(1), Stamped(2), AfterInputChange(Stamped(40)), Stamped(41)},
       {4, 4, 4, 0, 0, 0, 0, 0, 0}},
      {"a stamp going backwards starts a new run", {Stamped(10), Stamped(11), Stamped(3), Stamped(4)},
       {4, 4, 4, 0, 0, 0, 0, 0, 0}},
      {"each run measures its own step: an input that halves its rate loses nothing",
       {Stamped(0), Stamped(1), Stamped(2), Stamped(3), Stamped(4), AfterInputChange(Stamped(50)), Stamped(52),
        Stamped(54), Stamped(58), Stamped(60)},
       {10, 10, 10, 0, 0, 0, 0, 1, 0}},
      {"without stamps, the same bytes are a repeat",
       {Unstamped(false), Unstamped(true), Unstamped(true), Unstamped(false)},
       {4, 4, 0, 2, 0, 0, 0, 0, 0}},
      {"the first picture after a message repeats nothing", {Message(), Unstamped(true)}, {2, 1, 0, 0, 1, 0, 0, 0, 0}},
      {"the driver's drop count is a running total: the highest counts",
       {WithDrops(Stamped(0), 0), WithDrops(Stamped(1), 2), WithDrops(Stamped(2), 2), WithDrops(Message(), 5),
        WithDrops(Stamped(9), 4)},
       {5, 4, 4, 0, 1, 0, 5, 0, 0}},
      {"reads without a whole frame are counted apart and break nothing",
       {Incomplete(), Stamped(1), WithDrops(Incomplete(), 1), Stamped(2)},
       {2, 2, 2, 0, 0, 2, 1, 0, 0}},
      {"frames missing from a timed run show in the frame numbers and the times alike",
       Run60(100, 20, {104, 110, 111, 112}), {16, 16, 16, 0, 0, 0, 0, 4, 4}},
      {"nothing delivered", {}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameCounter counter;
    for (const FrameObservation& frame : c.frames) counter.Add(frame);
    const FrameTally t = counter.Tally();
    EXPECT_EQ(t.delivered, c.tally.delivered);
    EXPECT_EQ(t.pictures, c.tally.pictures);
    EXPECT_EQ(t.stamped, c.tally.stamped);
    EXPECT_EQ(t.repeated, c.tally.repeated);
    EXPECT_EQ(t.messages, c.tally.messages);
    EXPECT_EQ(t.incomplete, c.tally.incomplete);
    EXPECT_EQ(t.driverDropped, c.tally.driverDropped);
    EXPECT_EQ(t.byFrameNumber.missing, c.tally.byFrameNumber);
    EXPECT_EQ(t.byTimeStamp.missing, c.tally.byTimeStamp);
  }
}

TEST(FrameTally, TimeGapsCountLossesWhereNoFrameNumberCanBeRead) {
  // A scaled or protected picture carries no readable number: its times alone show the gap, measured against the
  // stream's own usual interval (here 30 fps, whatever was negotiated), with a few milliseconds of jitter.
  const int64_t frame30 = 333333;
  const int64_t jitter[] = {0, 20000, -15000, 5000, 0, 12000, -8000, 0, 9000, -3000};
  FrameCounter counter;
  const int64_t lostAt[] = {3, 6, 7};
  for (int64_t n = 0; n < 10; ++n) {
    if (std::find(std::begin(lostAt), std::end(lostAt), n) != std::end(lostAt)) continue;
    counter.Add(AtTime(Unstamped(false), n * frame30 + jitter[n]));
  }
  const FrameTally t = counter.Tally();
  EXPECT_EQ(t.byFrameNumber.advances, 0u) << "nothing to compare";
  EXPECT_EQ(t.byTimeStamp.missing, 3u);
  EXPECT_EQ(t.Lost(), 3u);
}

TEST(FrameTally, TimesAfterAnInputChangeAreMeasuredAgainstTheNewRate) {
  // 60 fps for 2 s, then the input changes to 30 fps for 1 s: no frame is lost, one is lost after the change.
  FrameCounter counter;
  int64_t time = 0;
  for (int n = 0; n < 120; ++n, time += kFrame60) counter.Add(AtTime(Unstamped(false), time));
  for (int n = 0; n < 30; ++n, time += 2 * kFrame60) {
    FrameObservation f = AtTime(Unstamped(false), n == 12 ? (time += 2 * kFrame60) : time);
    f.inputChanged = n == 0;
    counter.Add(f);
  }
  EXPECT_EQ(counter.Tally().byTimeStamp.missing, 1u);
  EXPECT_EQ(counter.Tally().timing.usualInterval, kFrame60) << "the stream as a whole: mostly 60 fps";
}

TEST(FrameTally, LostIsTheLargestCountAndAStreamThatStopsShowsItsMissingFrames) {
  FrameCounter counter;
  std::vector<FrameObservation> frames = Run60(0, 60, {10, 11});
  frames[20].driverDrops = 1;  // the driver saw one of the two
  for (const FrameObservation& f : frames) counter.Add(f);
  const int64_t last = 59 * kFrame60;

  const FrameTally onTime = counter.Tally(last + kFrame60 / 2, kFrame60);
  EXPECT_EQ(onTime.driverDropped, 1u);
  EXPECT_EQ(onTime.byFrameNumber.missing, 2u);
  EXPECT_EQ(onTime.missingAtEnd, 0u) << "the capture ended before the next frame was due";
  EXPECT_EQ(onTime.Lost(), 2u);

  // The stream stalls: no gap between its frames shows it, the half second after its last frame does (30 frames
  // due, the last of which may still be on its way).
  const FrameTally stalled = counter.Tally(last + 30 * kFrame60, kFrame60);
  EXPECT_EQ(stalled.missingAtEnd, 29u);
  EXPECT_EQ(stalled.Lost(), 31u);
  // A burst of frames taken together makes the usual interval look short; the negotiated one bounds what is due.
  EXPECT_EQ(counter.Tally(last + 30 * kFrame60, 2 * kFrame60).missingAtEnd, 14u);
}

TEST(FrameTally, TheDeliveryRateIsMeasuredAndAnotherUsualRateIsNoticed) {
  auto timing = [](int64_t interval, uint64_t frames) {
    FrameCounter counter;
    for (uint64_t n = 0; n < frames; ++n) counter.Add(AtTime(Unstamped(false), static_cast<int64_t>(n) * interval));
    return counter.Tally().timing;
  };
  const Fraction sixty{60, 1};
  const DeliveryTiming at60 = timing(166666, 121);
  EXPECT_TRUE(at60.fromTimeStamps);
  EXPECT_EQ(DeliveredRate(at60, sixty), sixty);
  EXPECT_FALSE(UsualRateDiffers(at60, sixty));

  const DeliveryTiming at30 = timing(333333, 61);
  EXPECT_EQ(DeliveredRate(at30, sixty), (Fraction{30, 1}));
  EXPECT_TRUE(UsualRateDiffers(at30, sixty));
  EXPECT_FALSE(UsualRateDiffers(timing(333333, 5), sixty)) << "too few frames to judge";
  DeliveryTiming byReads = timing(162000, 61);
  byReads.fromTimeStamps = false;
  EXPECT_FALSE(UsualRateDiffers(byReads, sixty)) << "reads taken together shorten the usual step a little";
  byReads.usualInterval = 333333;
  EXPECT_TRUE(UsualRateDiffers(byReads, sixty));

  EXPECT_EQ(DeliveredRate(timing(2750000, 12), sixty), (Fraction{909, 250})) << "a message every 275 ms: 3.636 fps";
  EXPECT_EQ(DeliveredRate(timing(166666, 1), sixty), std::nullopt);

  // Without presentation times on every frame, the reads' completion times are the measure.
  FrameCounter untimed;
  untimed.Add(AtTime(Unstamped(false), 0));
  FrameObservation arrivedOnly = Unstamped(false);
  arrivedOnly.arrival = 333333;
  untimed.Add(arrivedOnly);
  EXPECT_FALSE(untimed.Tally().timing.fromTimeStamps);
  EXPECT_EQ(untimed.Tally().timing.usualInterval, 333333);
}

}  // namespace
}  // namespace capture_tool
