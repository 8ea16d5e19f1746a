// The shared capture engine on a small test board of its own (none of family 1's registers), driven in step with
// its due times: frames cut into the board's parts and timed across the frame period, what each part reports,
// when a frame counts as written, a change of rate, and audio halves at the board's indices and stride.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include "sim/engines/capture_engine.h"
#include "sim/fault_knobs.h"

namespace {

using sim::DmaJob;

constexpr uint32_t kVideoBase = 0x20000100;  // channel ch's frames at kVideoBase + ch x 0x100000
constexpr uint32_t kAudioBase = 0x40000000;  // audio index a's area at kAudioBase + a x 0x10000
constexpr uint64_t kFrameBytes = 100 * 40 * 2;

// A test board: its registers hold what the test sets, and it records the parts and halves it is told of.
class TestBoard final : public sim::EngineRegisters {
 public:
  struct PartReport {
    unsigned channel, part;
    uint32_t sequence;
    bool operator==(const PartReport&) const = default;
  };
  struct HalfReport {
    unsigned index;
    bool secondHalf;
    bool operator==(const HalfReport&) const = default;
  };

  uint32_t videoEnable = 0;
  uint32_t audioEnable = 0;
  sim::InputState input{.width = 100, .height = 40, .rate = 50};  // kFrameBytes of YUY2, 50 frames a second
  std::vector<uint64_t> partLengths;
  uint64_t capacity = 1 << 20;
  bool blockPerPart = false;  // part j of every frame at the start of block j, rather than in place in its frame
  uint32_t audioBase = kAudioBase;
  sim::AddressWindows windows;
  std::vector<PartReport> parts;
  std::vector<HalfReport> halves;

  bool Running() const override { return true; }
  uint32_t ResetCount() const override { return 0; }
  bool VideoEnabled(unsigned ch) const override { return (videoEnable >> ch & 1) != 0; }
  bool AudioEnabled(unsigned a) const override { return (audioEnable >> a & 1) != 0; }
  const sim::AddressWindows& Windows() const override { return windows; }
  const sim::InputState& Input(unsigned) const override { return input; }
  void SetInput(unsigned, const sim::InputState& state) override { input = state; }
  sim::pattern::Layout Layout() const override { return sim::pattern::Layout::kYuy2; }
  uint64_t FrameCapacityBytes() const override { return capacity; }
  uint64_t VideoPartAddress(unsigned ch, unsigned part, uint64_t frameOffset) const override {
    return blockPerPart ? kVideoBase + part * 0x100000 : kVideoBase + ch * 0x100000 + frameOffset;
  }
  uint64_t PartLengthBytes(unsigned, unsigned part) const override { return partLengths.at(part); }
  uint32_t AudioDmaAddress(unsigned a) const override { return audioBase + a * 0x10000; }
  bool ReportPart(unsigned ch, unsigned part, uint32_t sequence) override {
    parts.push_back({ch, part, sequence});
    return true;
  }
  bool ReportHalf(unsigned a, bool secondHalf) override {
    halves.push_back({a, secondHalf});
    return true;
  }
};

struct Step {
  int64_t due;
  DmaJob job;
};

// Takes `count` jobs, each at its due time, and completes each as landed unless `lost` says otherwise.
std::vector<Step> RunJobs(sim::CaptureEngine& engine, TestBoard& board, size_t count,
                      const std::function<bool(const DmaJob&)>& lost = [](const DmaJob&) { return false; }) {
  std::vector<Step> steps;
  for (size_t i = 0; i < count; ++i) {
    const int64_t due = engine.NextDue();
    std::optional<DmaJob> job = engine.TakeDueJob(due, board, nullptr);
    if (!job) {
      ADD_FAILURE() << "no job due at " << due;
      break;
    }
    EXPECT_EQ(engine.Complete(*job, !lost(*job), true, board), job->report);
    steps.push_back({due, *job});
  }
  return steps;
}

sim::EnginePlan ThreePartPlan() {
  sim::EnginePlan plan;
  plan.video = {
      .channels = 2, .partsPerFrame = 3, .reportedParts = 0b111, .rateWithoutReport = 60, .fastestRate = 1000};
  return plan;
}

TEST(CaptureEngine, AFrameIsWrittenInTheBoardsPartsEvenlyAcrossItsPeriodAndTheLastIsTheRest) {
  struct Range {
    uint64_t offset, bytes;
  };
  struct Case {
    std::vector<uint64_t> lengths;
    Range expected[3];
  } cases[] = {
      {{1000, 3000}, {{0, 1000}, {1000, 3000}, {4000, kFrameBytes - 4000}}},
      {{6000, 6000}, {{0, 6000}, {6000, kFrameBytes - 6000}, {kFrameBytes, 0}}},  // cut at the frame's end
      {{0, 0}, {{0, 0}, {0, 0}, {0, kFrameBytes}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lengths " << c.lengths[0] << ", " << c.lengths[1]);
    TestBoard board;
    board.partLengths = c.lengths;
    board.videoEnable = 1u << 1;
    sim::CaptureEngine engine(ThreePartPlan());
    constexpr int64_t kStart = 1000;
    engine.Reconcile(kStart, board, true);

    const std::vector<Step> steps = RunJobs(engine, board, 6);
    ASSERT_EQ(steps.size(), 6u);
    for (unsigned i = 0; i < 6; ++i) {
      const unsigned frame = i / 3, part = i % 3;
      const DmaJob& job = steps[i].job;
      EXPECT_EQ(steps[i].due, kStart + (i + 1) * sim::kUnitsPerSecond / 150) << i;  // thirds of 1/50 s
      EXPECT_EQ(job.channel, 1u);
      EXPECT_EQ(job.part, part) << i;
      EXPECT_EQ(job.frame.frameNumber, frame) << i;
      EXPECT_EQ(job.sourceOffset, c.expected[part].offset) << i;
      EXPECT_EQ(job.bytes, c.expected[part].bytes) << i;
      EXPECT_EQ(job.deviceAddress, kVideoBase + 0x100000 + c.expected[part].offset) << i;
      EXPECT_TRUE(job.write && job.report) << i;
    }
    const std::vector<TestBoard::PartReport> reports{{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 0, 1}, {1, 1, 1}, {1, 2, 1}};
    EXPECT_EQ(board.parts, reports);
  }
}

TEST(CaptureEngine, AFrameCountsAsWrittenOnlyWhenEveryPartLanded) {
  TestBoard board;
  board.partLengths = {1000, 3000};
  board.videoEnable = 1u << 0;
  sim::CaptureEngine engine(ThreePartPlan());
  engine.Reconcile(0, board, true);

  // Frame 0 loses its middle part, frame 1 its first, frame 2 its last; frame 3 lands whole.
  constexpr unsigned kLostPart[] = {1, 0, 2};
  RunJobs(engine, board, 12, [&](const DmaJob& job) {
    return job.frame.frameNumber < std::size(kLostPart) && job.part == kLostPart[job.frame.frameNumber];
  });
  const sim::VideoCounters& counters = engine.VideoCountersOf(0);
  EXPECT_EQ(counters.partsSignalled, 12u);  // a part is reported whether or not its data landed
  EXPECT_EQ(counters.partsWritten, 9u);
  EXPECT_EQ(counters.framesWritten, 1u);
}

TEST(CaptureEngine, ANewRateRunsFromTheNextFirstPartInThePartsOfItsPeriod) {
  TestBoard board;
  board.partLengths = {1000, 3000};
  board.videoEnable = 1u << 0;
  sim::CaptureEngine engine(ThreePartPlan());
  engine.Reconcile(0, board, true);

  RunJobs(engine, board, 3);
  board.input.rate = 25;
  const std::vector<Step> after = RunJobs(engine, board, 6);
  ASSERT_EQ(after.size(), 6u);
  const int64_t firstPart = 4 * sim::kUnitsPerSecond / 150;  // due at the old rate
  for (unsigned i = 0; i < 6; ++i) {
    // From the frame's first part on, thirds of 1/25 s.
    EXPECT_EQ(after[i].due, firstPart - sim::kUnitsPerSecond / 75 + (i + 1) * sim::kUnitsPerSecond / 75) << i;
    EXPECT_EQ(after[i].job.part, i % 3) << i;
    EXPECT_EQ(after[i].job.frame.frameNumber, 1 + i / 3) << i;
  }
}

// Four parts, each in a block of its own, reported after parts 1 and 3, with the capacity capping each part.
sim::EnginePlan SegmentPlan() {
  sim::EnginePlan plan;
  plan.video = {.channels = 1,
                .partsPerFrame = 4,
                .reportedParts = 0b1010,
                .rateWithoutReport = 60,
                .fastestRate = 1000,
                .capacityCapsEachPart = true};
  return plan;
}

TEST(CaptureEngine, PartsGoToTheirOwnAddressesAndOnlyTheReportedPartsReport) {
  struct Case {
    std::vector<uint64_t> lengths;
    uint64_t capacity;
    uint64_t bytes[4];
  } cases[] = {
      {{2000, 2000, 2000}, 1 << 20, {2000, 2000, 2000, kFrameBytes - 6000}},
      {{1500, 1500, 1500}, 1 << 20, {1500, 1500, 1500, kFrameBytes - 4500}},  // the last part is the rest
      {{2000, 2000, 2000}, 1000, {1000, 1000, 1000, 1000}},                    // each part cut at the capacity
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.lengths[0] << ", capacity " << c.capacity);
    TestBoard board;
    board.partLengths = c.lengths;
    board.capacity = c.capacity;
    board.blockPerPart = true;
    board.videoEnable = 1;
    sim::CaptureEngine engine(SegmentPlan());
    engine.Reconcile(0, board, true);

    const std::vector<Step> steps = RunJobs(engine, board, 8);
    ASSERT_EQ(steps.size(), 8u);
    for (unsigned i = 0; i < 8; ++i) {
      const unsigned part = i % 4;
      const DmaJob& job = steps[i].job;
      EXPECT_EQ(job.part, part) << i;
      EXPECT_EQ(job.sourceOffset, part * c.lengths[0]) << i;
      EXPECT_EQ(job.bytes, c.bytes[part]) << i;
      EXPECT_EQ(job.deviceAddress, kVideoBase + part * 0x100000) << i;  // block `part` from its start
      EXPECT_TRUE(job.write) << i;
      EXPECT_EQ(job.report, part % 2 == 1) << i;
    }
    const std::vector<TestBoard::PartReport> reports{{0, 1, 0}, {0, 3, 0}, {0, 1, 1}, {0, 3, 1}};
    EXPECT_EQ(board.parts, reports);
    EXPECT_EQ(engine.VideoCountersOf(0).framesWritten, 2u);
    EXPECT_EQ(engine.VideoCountersOf(0).partsSignalled, 4u);
  }
}

TEST(CaptureEngine, FaultKnobsTakeAReportedPartWithThePartsBeforeIt) {
  TestBoard board;
  board.partLengths = {2000, 2000, 2000};
  board.blockPerPart = true;
  board.videoEnable = 1;
  sim::FaultKnobs faults;
  faults.video.resize(1);
  faults.video[0].missingFirstParts = 1;   // frame 0: segments 0 and 1
  faults.video[0].staleSecondParts = 1;    // frame 0: segments 2 and 3
  faults.video[0].staleFirstParts = 1;     // frame 1: segments 0 and 1
  sim::CaptureEngine engine(SegmentPlan());
  engine.Reconcile(0, board, true);

  struct Expected {
    bool write, report;
  };
  constexpr Expected kExpected[] = {{false, false}, {false, false}, {false, false}, {false, true},
                                    {false, false}, {false, true},  {true, false},  {true, true},
                                    {true, false},  {true, true},   {true, false},  {true, true}};
  for (unsigned i = 0; i < std::size(kExpected); ++i) {
    const std::optional<DmaJob> job = engine.TakeDueJob(engine.NextDue(), board, &faults);
    ASSERT_TRUE(job) << i;
    EXPECT_EQ(job->write, kExpected[i].write) << i;
    EXPECT_EQ(job->report, kExpected[i].report) << i;
    engine.Complete(*job, true, true, board);
  }
  EXPECT_EQ(engine.VideoCountersOf(0).framesWritten, 1u);  // frame 2 alone
}

TEST(CaptureEngine, AGeometryChangeAfterTheFirstUnitReachesTheFramesLaterParts) {
  TestBoard board;
  board.partLengths = {2000, 2000, 2000};
  board.blockPerPart = true;
  board.videoEnable = 1;
  sim::FaultKnobs faults;
  faults.video.resize(1);
  faults.video[0].changeAfterFirstPart = sim::InputState{.width = 50, .height = 40, .rate = 50};
  sim::CaptureEngine engine(SegmentPlan());
  engine.Reconcile(0, board, true);

  std::vector<uint32_t> widths;
  for (unsigned i = 0; i < 4; ++i) {
    const std::optional<DmaJob> job = engine.TakeDueJob(engine.NextDue(), board, &faults);
    ASSERT_TRUE(job) << i;
    widths.push_back(job->frame.width);
  }
  EXPECT_EQ(widths, (std::vector<uint32_t>{100, 100, 50, 50}));
}

TEST(CaptureEngine, AudioHalvesAlternateAtTheBoardsStrideForItsChannelIndices) {
  sim::EnginePlan plan;
  plan.audio = {.channels = {0, 4}, .framesPerHalf = 1024, .halfStride = 0x1000};
  TestBoard board;
  board.audioEnable = 1u << 4;
  sim::CaptureEngine engine(plan);
  engine.Reconcile(0, board, true);

  const std::vector<Step> steps = RunJobs(engine, board, 4);
  ASSERT_EQ(steps.size(), 4u);
  for (unsigned h = 0; h < 4; ++h) {
    const DmaJob& job = steps[h].job;
    EXPECT_EQ(steps[h].due, (h + 1) * 1024 * sim::kUnitsPerSecond / 48000) << h;
    EXPECT_EQ(job.channel, 4u);
    EXPECT_EQ(job.deviceAddress, kAudioBase + 4 * 0x10000 + (h % 2) * 0x1000) << h;
    EXPECT_EQ(job.bytes, 4096u);
    EXPECT_EQ(job.firstSample, h * 1024u) << h;
  }
  const std::vector<TestBoard::HalfReport> reports{{4, false}, {4, true}, {4, false}, {4, true}};
  EXPECT_EQ(board.halves, reports);
  EXPECT_EQ(engine.AudioCountersOf(4).halvesWritten, 4u);
  EXPECT_EQ(engine.AudioCountersOf(0).halvesSignalled, 0u);
}

// A part counts when its data was to land over the area of an audio channel that runs, compared on the bus: an area
// reached through another window counts only where that window maps onto the same bus range.
TEST(CaptureEngine, PartsLandingOverARunningAudioAreaAreCounted) {
  constexpr uint32_t kInsideFrame = kVideoBase + 4000;  // channel 0's second part, in window 0
  constexpr uint32_t kOtherWindow = (kInsideFrame & 0x1FFFFFFF) | 2u << 29;  // the same offset in window 1
  struct Case {
    const char* name;
    uint32_t audioBase;
    bool audioRuns;
    uint32_t window1Low;  // window 0 maps onto bus 0x100000000
    bool counts;
  } cases[] = {
      {"an area inside channel 0's frame", kInsideFrame, true, 0x20000000, true},
      {"the same area, its audio stopped", kInsideFrame, false, 0x20000000, false},
      {"another window onto the same bus range", kOtherWindow, true, 0, true},
      {"another window onto another bus range", kOtherWindow, true, 0x20000000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    board.partLengths = {4000};
    board.videoEnable = 0b11;
    board.audioEnable = c.audioRuns ? 1 : 0;
    board.audioBase = c.audioBase;
    board.windows.high = {1, 1, 0, 0};
    board.windows.low = {0, c.window1Low, 0, 0};
    sim::EnginePlan plan;
    plan.video = sim::TwoPartVideoPlan(2);
    plan.audio = {.channels = {0}, .framesPerHalf = 1024, .halfStride = 0x1000};
    sim::CaptureEngine engine(plan);
    engine.Reconcile(0, board, true);

    uint64_t secondParts = 0;
    for (const Step& step : RunJobs(engine, board, 24))
      if (step.job.kind == DmaJob::Kind::kVideoPart && step.job.channel == 0 && step.job.part == 1) ++secondParts;
    ASSERT_GT(secondParts, 0u);
    EXPECT_EQ(engine.VideoCountersOf(0).partsIntoAudioAreas, c.counts ? secondParts : 0u);
    EXPECT_EQ(engine.VideoCountersOf(1).partsIntoAudioAreas, 0u);
  }
}

}  // namespace
