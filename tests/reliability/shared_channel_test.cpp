// Clients sharing one input: pins of one filter (or of two handles of it, where a filter has one pin) and of several
// applications read, pause, stop and start in turn, under a load on every core and with fixed-rate pacing, and every
// stream that still runs keeps getting new pictures.
// A client whose buffers stay full holds the channel up only while it stays full: once it reads again or closes,
// the others go on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "sim/pattern/test_picture.h"
#include "tests/reliability/scenario_steps.h"
#include "tests/reliability/step_watchdog.h"
#include "tests/support/board_rows.h"
#include "tests/support/capture_rig.h"
#include "tests/support/wait_until.h"
#include "tests/user/ks_app.h"
#include "tests/video/video_app.h"

namespace {

using namespace std::chrono_literals;
using reliability::kStreamDeadline;
using reliability::StepWatchdog;
using video_test::kCapturePin;
using video_test::kPreviewPin;

using test_boards::BoardRow;
using test_rig::CaptureRig;
using test_rig::RigBoard;
using test_rig::RigInput;

constexpr uint32_t kRate = test_rig::kDefaultInputRate;
constexpr ULONG kFourccYuy2 = 0x32595559;
constexpr unsigned kReadsPerPin = 2;
// New pictures each running stream must get after every change: half a second of the input, which a channel that
// froze a few frames after the change does not deliver.
constexpr uint64_t kProgress = kRate / 2;

// Cycles of the scenarios that repeat: fewer under the sanitizers, whose builds run many times slower.
#if OSTREL_RELIABILITY_SANITIZER > 0
constexpr int kCycles = 1;
#else
constexpr int kCycles = 2;
#endif

// A YUY2 size the row's family offers at 60 pictures a second and, where it can, at 30 too: 720x480, or family 7's
// smallest, 800x600, or family 8's one size at 60, 640x480.
std::pair<uint32_t, uint32_t> PictureSize(const BoardRow& row) {
  if (row.family == &test_boards::kFamily7) return {800, 600};
  if (row.family == &test_boards::kFamily8) return {640, 480};
  return {720, 480};
}

// The slower of the two rates PictureSize's size is offered at: 30, or 60 where that is the only one.
uint32_t SlowerRate(const BoardRow& row) { return row.family == &test_boards::kFamily8 ? 60 : 30; }

// A time in which the input sends `frames` pictures.
std::chrono::milliseconds InputTime(uint32_t frames) { return std::chrono::milliseconds(1000 * frames / kRate); }

// The capture pin's YUY2 range of this size and rate.
KS_DATARANGE_VIDEO Yuy2Range(HANDLE filter, uint32_t width, uint32_t height, uint32_t rate) {
  for (const KS_DATARANGE_VIDEO& range : video_test::Ranges(filter, kCapturePin)) {
    const KS_BITMAPINFOHEADER& bmi = range.VideoInfoHeader.bmiHeader;
    if (bmi.biCompression == kFourccYuy2 && bmi.biWidth == static_cast<LONG>(width) &&
        bmi.biHeight == static_cast<LONG>(height) && 10000000 / range.VideoInfoHeader.AvgTimePerFrame == rate)
      return range;
  }
  ADD_FAILURE() << "no YUY2 range " << width << "x" << height << " at " << rate;
  return {};
}

// The capture pin's fastest YUY2 range of this size.
KS_DATARANGE_VIDEO FastestYuy2Range(HANDLE filter, uint32_t width, uint32_t height) {
  std::optional<KS_DATARANGE_VIDEO> fastest;
  for (const KS_DATARANGE_VIDEO& range : video_test::Ranges(filter, kCapturePin)) {
    const KS_BITMAPINFOHEADER& bmi = range.VideoInfoHeader.bmiHeader;
    if (bmi.biCompression == kFourccYuy2 && bmi.biWidth == static_cast<LONG>(width) &&
        bmi.biHeight == static_cast<LONG>(height) &&
        (!fastest || range.VideoInfoHeader.AvgTimePerFrame < fastest->VideoInfoHeader.AvgTimePerFrame))
      fastest = range;
  }
  if (!fastest) ADD_FAILURE() << "no YUY2 range " << width << "x" << height;
  return fastest.value_or(KS_DATARANGE_VIDEO{});
}

// An opened filter, closed at the end of its scope.
struct Filter {
  explicit Filter(const wchar_t* reference) : handle(video_test::OpenVideoFilter(reference)) {}
  ~Filter() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  HANDLE handle;
};

// One application reading a running YUY2 pin on its own thread with kReadsPerPin reads queued. It counts the new
// pictures, by the frame number the simulated board stamps into each (a repeated frame is not new), and every frame
// that came back with data. A paused reader leaves its reads as they came back, as an application that stops
// reading; it reads on when resumed. Stepping the pin down and closing it ends the reader.
class PictureReader {
 public:
  PictureReader(std::string name, HANDLE filter, ULONG pinId, const KS_DATARANGE_VIDEO& range)
      : name_(std::move(name)), width_(static_cast<uint32_t>(range.VideoInfoHeader.bmiHeader.biWidth)),
        height_(static_cast<uint32_t>(range.VideoInfoHeader.bmiHeader.biHeight)),
        pin_(video_test::RunPin(filter, pinId, range)) {
    if (pin_ == nullptr) return;
    for (unsigned i = 0; i < kReadsPerPin; ++i)
      reads_.push_back(std::make_unique<ks_app::Frame>(range.VideoInfoHeader.bmiHeader.biSizeImage));
    thread_ = std::thread([this] { Read(); });
  }
  ~PictureReader() { Close(); }
  PictureReader(const PictureReader&) = delete;
  PictureReader& operator=(const PictureReader&) = delete;

  bool Running() const { return pin_ != nullptr; }
  const std::string& Name() const { return name_; }
  void Pause(bool paused) { paused_ = paused; }
  uint64_t Pictures() const { return pictures_; }
  uint64_t Frames() const { return frames_; }
  // Steps the pin down to STOP, checking each step, and closes it; its reads come back.
  void Close() {
    if (pin_ == nullptr) return;
    for (KSSTATE state : {KSSTATE_PAUSE, KSSTATE_ACQUIRE, KSSTATE_STOP})
      EXPECT_TRUE(ks_app::SetState(pin_, state)) << name_ << " to state " << state;
    stop_ = true;
    thread_.join();
    CloseHandle(pin_);  // completes the reads still queued
    for (auto& read : reads_) WaitForSingleObject(read->Overlapped().hEvent, INFINITE);
    pin_ = nullptr;
  }

 private:
  void Read() {
    for (auto& read : reads_) read->Read(pin_);
    size_t oldest = 0;
    while (!stop_) {
      ks_app::Frame& read = *reads_[oldest];
      if (paused_ || WaitForSingleObject(read.Overlapped().hEvent, 10) != WAIT_OBJECT_0) {
        if (paused_) std::this_thread::sleep_for(2ms);
        continue;
      }
      DWORD bytes = 0;
      if (GetOverlappedResult(pin_, &read.Overlapped(), &bytes, FALSE) && read.Header().DataUsed != 0) {
        ++frames_;
        const auto stamp = sim::pattern::DecodeStamp(read.Data(), width_, height_, 2 * size_t{width_});
        if (stamp && (pictures_ == 0 || stamp->frame > lastFrame_)) {
          lastFrame_ = stamp->frame;
          ++pictures_;
        }
      }
      read.Read(pin_);
      oldest = (oldest + 1) % reads_.size();
    }
  }

  const std::string name_;
  const uint32_t width_;
  const uint32_t height_;
  HANDLE pin_;
  std::vector<std::unique_ptr<ks_app::Frame>> reads_;
  std::atomic<bool> paused_{false};
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> pictures_{0};
  std::atomic<uint64_t> frames_{0};
  uint32_t lastFrame_ = 0;
  std::thread thread_;
};

// Waits until each running reader got `count` new pictures more than it had at the call; an empty result, else the
// readers that did not.
std::string AwaitNewPictures(const std::vector<PictureReader*>& readers, uint64_t count) {
  std::vector<uint64_t> targets;
  for (const PictureReader* reader : readers) targets.push_back(reader->Pictures() + count);
  std::string stuck;
  const bool allGotThem = test_support::WaitUntil(
      [&] {
        stuck.clear();
        for (size_t i = 0; i < readers.size(); ++i)
          if (readers[i]->Running() && readers[i]->Pictures() < targets[i]) stuck += " " + readers[i]->Name();
        return stuck.empty();
      },
      kStreamDeadline, 5ms);
  return allGotThem ? std::string() : "no new pictures on" + stuck;
}

// Pacing of the filters: by each landed frame, or at the negotiated rate (bit 0 of the settings value).
enum class Pacing { kFrames, kFixedRate };

// Each scenario runs on one board of each family, on its first input.
class PausedReader : public ::testing::TestWithParam<std::tuple<BoardRow, Pacing>> {};

// The capture pin asks for half the input's rate (the whole rate on family 8, which offers no size at two). Paced by
// frames it still gets every frame; at a fixed rate it gets one frame per period of its own rate, new or repeated.
TEST_P(PausedReader, BothPinsOfAFilterGoOnAfterOneReaderPausesAndResumes) {
  const bool fixedRate = std::get<1>(GetParam()) == Pacing::kFixedRate;
  const BoardRow& row = std::get<0>(GetParam());
  const auto [width, height] = PictureSize(row);
  CaptureRig rig({RigBoard{row.id, 0, {RigInput{true, width, height, false}}}});
  if (fixedRate) rig.SetSettings(0, 1);
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  StepWatchdog watchdog("a paused reader of one filter", fixedRate ? "fixed rate" : "paced by frames");
  Filter filter(L"hdvideo1");
  ASSERT_NE(filter.handle, INVALID_HANDLE_VALUE);
  const video_test::SecondPin second(filter.handle, L"hdvideo1", row.family->videoPins);
  watchdog.Step("run both pins");
  PictureReader capture("capture", filter.handle, kCapturePin, Yuy2Range(filter.handle, width, height, SlowerRate(row)));
  PictureReader preview("preview", second.Filter(), second.PinId(), Yuy2Range(filter.handle, width, height, 60));
  ASSERT_TRUE(capture.Running() && preview.Running());
  ASSERT_EQ(AwaitNewPictures({&capture, &preview}, kProgress), "") << watchdog.Where();

  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    // Long enough for the queued reads to come back and every capture buffer of the slot to fill.
    watchdog.Step("pause the preview reader", cycle);
    preview.Pause(true);
    std::this_thread::sleep_for(InputTime(20));
    watchdog.Step("resume it", cycle);
    preview.Pause(false);
    ASSERT_EQ(AwaitNewPictures({&capture, &preview}, kProgress), "") << watchdog.Where();
  }

  if (fixedRate) {
    // Frames counted against the time they took, judged loosely: a shared machine may be slow, but pacing faster
    // than the capture pin's own rate would be by landed frames.
    watchdog.Step("count the capture pin's frames at a fixed rate");
    const uint64_t before = capture.Frames();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perSecond = static_cast<double>(capture.Frames() - before) / seconds;
    const double own = SlowerRate(row);
    EXPECT_LE(perSecond, own * 1.25);
#if OSTREL_RELIABILITY_SANITIZER == 0
    EXPECT_GE(perSecond, own * 0.5);
#endif
  }
  watchdog.Step("stop both pins");
}

INSTANTIATE_TEST_SUITE_P(Pacing, PausedReader,
                         ::testing::Combine(::testing::ValuesIn(test_boards::kRepresentativeBoards),
                                            ::testing::Values(Pacing::kFrames, Pacing::kFixedRate)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Pacing::kFrames ? "_ByFrames" : "_FixedRate");
                         });

// Under ThreadSanitizer the copies of three or more clients on a busy machine fall behind even its slow inputs, so
// that frames are dropped by design for seconds on end, and the copies alone keep the machine busier than the load
// below: these scenarios run in the other builds.
#if !defined(__SANITIZE_THREAD__)
class SharedChannel : public ::testing::TestWithParam<BoardRow> {};

// Application A runs its capture pin (the channel's first slot), application B its capture pin, then A its preview
// pin; the pins then stop and start in turn in every order that leaves two of them running.
TEST_P(SharedChannel, TwoApplicationsStopAndStartPinsInTurn) {
  const auto [width, height] = PictureSize(GetParam());
  CaptureRig rig({RigBoard{GetParam().id, 0, {RigInput{true, width, height, false}}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  StepWatchdog watchdog("two applications on one input");
  Filter a(L"hdvideo1");
  Filter b(L"hdvideo1");
  ASSERT_NE(a.handle, INVALID_HANDLE_VALUE);
  ASSERT_NE(b.handle, INVALID_HANDLE_VALUE);
  const KS_DATARANGE_VIDEO range = Yuy2Range(a.handle, width, height, 60);
  const video_test::SecondPin aSecond(a.handle, L"hdvideo1", GetParam().family->videoPins);
  struct Client {
    const char* name;
    HANDLE filter;
    ULONG pinId;
    std::unique_ptr<PictureReader> reader;
  };
  Client clients[] = {{"A capture", a.handle, kCapturePin, nullptr},
                      {"B capture", b.handle, kCapturePin, nullptr},
                      {"A preview", aSecond.Filter(), aSecond.PinId(), nullptr}};
  auto start = [&](Client& client) {
    client.reader = std::make_unique<PictureReader>(client.name, client.filter, client.pinId, range);
    return client.reader->Running();
  };
  auto running = [&] {
    std::vector<PictureReader*> readers;
    for (Client& client : clients)
      if (client.reader != nullptr) readers.push_back(client.reader.get());
    return readers;
  };
  watchdog.Step("run A's capture pin, B's capture pin and A's preview pin");
  for (Client& client : clients) ASSERT_TRUE(start(client)) << client.name;
  ASSERT_EQ(AwaitNewPictures(running(), kProgress), "") << watchdog.Where();

  // Which pin stops first and which second; the first row is A's capture pin, then A's preview pin.
  const std::pair<int, int> orders[] = {{0, 2}, {2, 0}, {0, 1}, {1, 2}, {2, 1}, {1, 0}};
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    for (const auto& [first, second] : orders) {
      watchdog.Step(std::string("stop ") + clients[first].name, cycle);
      clients[first].reader.reset();
      ASSERT_EQ(AwaitNewPictures(running(), kProgress), "") << watchdog.Where();
      watchdog.Step(std::string("stop ") + clients[second].name, cycle);
      clients[second].reader.reset();
      ASSERT_EQ(AwaitNewPictures(running(), kProgress), "") << watchdog.Where();
      watchdog.Step(std::string("start ") + clients[first].name + " and " + clients[second].name, cycle);
      ASSERT_TRUE(start(clients[first])) << watchdog.Where();
      ASSERT_TRUE(start(clients[second])) << watchdog.Where();
      ASSERT_EQ(AwaitNewPictures(running(), kProgress), "") << watchdog.Where();
    }
  }
  watchdog.Step("stop every pin");
}

class StalledReader : public ::testing::TestWithParam<std::tuple<BoardRow, ULONG>> {};

// Four applications on one input, each reading both pins of its filter; one reader stops for good. While its
// buffers stay full the channel drops frames for every client; once it closes, every other stream goes on.
TEST_P(StalledReader, TheOtherStreamsOfTheChannelGoOnOnceItCloses) {
  const ULONG stalledPin = std::get<1>(GetParam());
  const auto [width, height] = PictureSize(std::get<0>(GetParam()));
  CaptureRig rig({RigBoard{std::get<0>(GetParam()).id, 0, {RigInput{true, width, height, false}}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  StepWatchdog watchdog("a reader that stops for good", stalledPin == kCapturePin ? "capture" : "preview");
  std::vector<std::unique_ptr<Filter>> filters;
  std::vector<std::unique_ptr<video_test::SecondPin>> seconds;
  std::vector<std::unique_ptr<PictureReader>> readers;
  watchdog.Step("four applications run both pins");
  for (int app = 0; app < 4; ++app) {
    filters.push_back(std::make_unique<Filter>(L"hdvideo1"));
    const HANDLE filter = filters.back()->handle;
    ASSERT_NE(filter, INVALID_HANDLE_VALUE);
    seconds.push_back(
        std::make_unique<video_test::SecondPin>(filter, L"hdvideo1", std::get<0>(GetParam()).family->videoPins));
    const KS_DATARANGE_VIDEO range = Yuy2Range(filter, width, height, 60);
    for (ULONG pinId : {kCapturePin, kPreviewPin}) {
      const bool capture = pinId == kCapturePin;
      readers.push_back(std::make_unique<PictureReader>(
          "application " + std::to_string(app) + (capture ? " capture" : " preview"),
          capture ? filter : seconds.back()->Filter(), capture ? kCapturePin : seconds.back()->PinId(), range));
      ASSERT_TRUE(readers.back()->Running()) << readers.back()->Name();
    }
  }
  std::vector<PictureReader*> all;
  for (auto& reader : readers) all.push_back(reader.get());
  ASSERT_EQ(AwaitNewPictures(all, kProgress), "") << watchdog.Where();

  watchdog.Step("one reader stops reading");
  const size_t stalled = 2 * 2 + stalledPin;  // application 2
  readers[stalled]->Pause(true);
  std::this_thread::sleep_for(InputTime(20));
  watchdog.Step("it closes");
  readers[stalled]->Close();
  ASSERT_EQ(AwaitNewPictures(all, kProgress), "") << watchdog.Where();
  watchdog.Step("stop every pin");
}

INSTANTIATE_TEST_SUITE_P(Pins, StalledReader,
                         ::testing::Combine(::testing::ValuesIn(test_boards::kRepresentativeBoards),
                                            ::testing::Values(kCapturePin, kPreviewPin)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == kCapturePin ? "_Capture" : "_Preview");
                         });

// Two applications on one input, each with both pins, while threads spin on every core for a while.
TEST_P(SharedChannel, EveryStreamGoesOnAfterALoadOnEveryCore) {
  const auto [width, height] = reliability::InputSizeFor(*GetParam().family);
  CaptureRig rig({RigBoard{GetParam().id, 0, {RigInput{true, width, height, false}}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  StepWatchdog watchdog("a load on every core");
  Filter a(L"hdvideo1");
  Filter b(L"hdvideo1");
  std::vector<std::unique_ptr<video_test::SecondPin>> seconds;
  std::vector<std::unique_ptr<PictureReader>> readers;
  watchdog.Step("run both pins of two applications");
  for (HANDLE filter : {a.handle, b.handle}) {
    ASSERT_NE(filter, INVALID_HANDLE_VALUE);
    seconds.push_back(std::make_unique<video_test::SecondPin>(filter, L"hdvideo1", GetParam().family->videoPins));
    const KS_DATARANGE_VIDEO range = FastestYuy2Range(filter, width, height);
    for (ULONG pinId : {kCapturePin, kPreviewPin}) {
      const bool capture = pinId == kCapturePin;
      readers.push_back(std::make_unique<PictureReader>(
          std::string(filter == a.handle ? "A" : "B") + (capture ? " capture" : " preview"),
          capture ? filter : seconds.back()->Filter(), capture ? kCapturePin : seconds.back()->PinId(), range));
      ASSERT_TRUE(readers.back()->Running());
    }
  }
  std::vector<PictureReader*> all;
  for (auto& reader : readers) all.push_back(reader.get());
  ASSERT_EQ(AwaitNewPictures(all, kProgress), "") << watchdog.Where();

  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    watchdog.Step("spin on every core", cycle);
    {
      std::atomic<bool> stop{false};
      std::vector<std::thread> spinners;
      for (unsigned i = 0; i < 2 * std::max(1u, std::thread::hardware_concurrency()); ++i)
        spinners.emplace_back([&stop] {
          while (!stop.load(std::memory_order_relaxed)) {
          }
        });
      std::this_thread::sleep_for(3s);
      stop = true;
      for (std::thread& spinner : spinners) spinner.join();
    }
    watchdog.Step("every stream goes on", cycle);
    ASSERT_EQ(AwaitNewPictures(all, kProgress), "") << watchdog.Where();
  }
  watchdog.Step("stop every pin");
}

INSTANTIATE_TEST_SUITE_P(Boards, SharedChannel, ::testing::ValuesIn(test_boards::kRepresentativeBoards),
                         test_boards::RowName{});
#endif

}  // namespace
