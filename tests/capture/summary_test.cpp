// The summary's lines on losses, rates and the driver's time: the four loss counts side by side, the rate a stream
// delivered at, the notes on a stream at another rate than it negotiated, one that stopped, and one that delivered
// nothing, and each video stream's processing time per frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "tools/capture/summary.h"

namespace capture_tool {
namespace {

constexpr int64_t kFrame60 = 166666;  // 100 ns units

// A stream of `frames` pictures, one every `interval`, with presentation times; the capture ended `tail` after the
// last.
StreamSummary Stream(const std::string& name, uint32_t frames, int64_t interval, int64_t tail,
                     std::vector<uint32_t> lost = {}) {
  FrameCounter counter;
  for (uint32_t n = 0; n < frames + lost.size(); ++n) {
    if (std::find(lost.begin(), lost.end(), n) != lost.end()) continue;
    FrameObservation f;
    f.stamp = n;
    f.time = f.arrival = n * interval;
    f.driverDrops = 1;
    counter.Add(f);
  }
  StreamSummary s;
  s.name = name;
  s.file = name + ".y4m";
  s.layout = FrameLayout{PixelFormat::kYuy2, 1920, 1080};
  s.interval = kFrame60;
  s.fileRate = Fraction{10, 1};
  const int64_t last = (frames + static_cast<int64_t>(lost.size()) - 1) * interval;
  s.tally = counter.Tally(last + tail, kFrame60);
  return s;
}

std::string LineOf(const std::string& text, const std::string& stream, const std::string& key) {
  const size_t block = text.find("stream: " + stream + "\n");
  if (block == std::string::npos) return "";
  const size_t at = text.find("  " + key + ": ", block);
  return at == std::string::npos ? "" : text.substr(at + key.size() + 4, text.find('\n', at) - at - key.size() - 4);
}

TEST(Summary, LossesAreCountedBesideTheDriversAndEveryOddRateOrStallIsNoted) {
  RunSummary run;
  run.streams.push_back(Stream("steady", 120, kFrame60, kFrame60 / 2, {30, 31, 77}));
  run.streams.push_back(Stream("half-rate", 60, 2 * kFrame60, kFrame60));
  run.streams.push_back(Stream("stalled", 20, kFrame60, 10000000));  // 1 s: 60 frames due
  run.streams.push_back(Stream("silent", 0, kFrame60, 0));
  const std::string text = SummaryText(run);

  EXPECT_EQ(LineOf(text, "steady", "dropped"),
            "3 (driver 1, frame numbers 3, time stamps 3, after the last frame 0)");
  // 119 frame intervals over 122 intervals of the input: the losses show in the rate delivered.
  EXPECT_EQ(LineOf(text, "steady", "delivery rate").rfind("58.5", 0), 0u) << LineOf(text, "steady", "delivery rate");
  EXPECT_EQ(LineOf(text, "half-rate", "delivery rate").rfind("30 fps over 1.966 s, usually a frame every 33.3 ms (by "
                                                             "the frames' presentation times)", 0),
            0u)
      << LineOf(text, "half-rate", "delivery rate");
  EXPECT_EQ(LineOf(text, "half-rate", "dropped"), "1 (driver 1, frame numbers 0, time stamps 0, after the last frame 0)")
      << "a slower stream loses nothing by being slow";
  EXPECT_EQ(LineOf(text, "stalled", "dropped"), "59 (driver 1, frame numbers 0, time stamps 0, after the last frame 59)");
  EXPECT_EQ(LineOf(text, "silent", "dropped"), "0 (driver 0, frame numbers -, time stamps -, after the last frame 0)");

  EXPECT_NE(text.find("note: half-rate delivered a frame every 33.3 ms, not at the 60 fps it negotiated\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("note: steady delivered a frame every"), std::string::npos) << "a few losses are not a rate";
  EXPECT_NE(text.find("note: stalled delivered nothing in the last 1 s of the capture (59 frames due did not come)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("note: silent delivered no frame\n"), std::string::npos) << text;
}

TEST(Summary, GivesEachVideoStreamTheDriversProcessingTimePerFrame) {
  RunSummary run;
  run.streams.push_back(Stream("busy", 1234, kFrame60, 0));
  run.streams.back().processing = platform::ProcessingTimes{1234, 520'000, 1'310'000};
  run.streams.push_back(Stream("single", 1, kFrame60, 0));
  run.streams.back().processing = platform::ProcessingTimes{1, 46'000, 46'000};
  run.streams.push_back(Stream("silent", 0, kFrame60, 0));
  const std::string text = SummaryText(run);
  EXPECT_EQ(LineOf(text, "busy", "processing"), "median 0.52 ms, worst 1.31 ms per frame (1234 frames)") << text;
  EXPECT_EQ(LineOf(text, "single", "processing"), "median 0.05 ms, worst 0.05 ms per frame (1 frame)");
  EXPECT_EQ(LineOf(text, "silent", "processing"), "no frame delivered");
}

TEST(Summary, SaysHowTheRunEndedAndWhatItWarnedOf) {
  RunSummary run;
  run.outcome = "interrupted by SIGTERM after 1.2 s";
  run.warnings = {"input 1 is 1921x1080p60, but the driver reports no valid input"};
  run.removed = {"hdvideo1-preview.y4m", "summary.txt"};
  const std::string text = SummaryText(run);
  EXPECT_EQ(text.rfind("ostrel-capture summary\noutcome: interrupted by SIGTERM after 1.2 s\n"
                       "warning: input 1 is 1921x1080p60, but the driver reports no valid input\n"
                       "earlier run's files removed: hdvideo1-preview.y4m, summary.txt\n",
                       0),
            0u)
      << text;
}

}  // namespace
}  // namespace capture_tool
