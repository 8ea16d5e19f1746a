// Requests from several application threads at once to a board's video and audio filters while their
// capture pins run: picture controls, channel information, states, format changes, intersections, instance counts,
// clock reads and preview pins created, run and closed. Every request comes back with the status it has when sent
// alone, and the running pins keep delivering.
#include <windows.h>
#include <ks.h>
#include <ksmedia.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/repetitions.h"
#include "tests/reliability/request_fixture.h"
#include "tests/reliability/scenario_steps.h"
#include "tests/support/capture_rig.h"
#include "tests/support/wait_until.h"

namespace {

using namespace reliability;

// The brightness check depends on this count: the threads write 100 up to 100 + kThreads - 1, so
// 100 to 103 here, and any other value read back is a finding.
constexpr int kThreads = 4;
// A round sends every kind of request once; each thread runs this many rounds.
const int kRounds = std::max(kRepetitions.requestsPerObject / 40, 3);

// A running capture pin whose reads a thread of its own keeps queued; frames that come back with data are counted.
class RunningPin {
 public:
  // A constructor cannot return an error, so a failed creation leaves pin_ null and starts no
  // thread. The caller has to test Handle() before relying on the pin, and Close() then has
  // nothing to do.
  RunningPin(HANDLE filter, ULONG pinId, const KSDATAFORMAT* format, ULONG frameBytes) {
    if (ks_app::CreatePin(filter, pinId, format, &pin_) != ERROR_SUCCESS) return;
    // A pin climbs one state at a time from STOP. The results are not looked at here; the client
    // threads later ask for the state and record a finding when it is not RUN.
    for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) ks_app::SetState(pin_, state);
    reader_ = std::thread([this, frameBytes] {
      // With two frames, one read stays queued while the other is being examined. Both live on
      // this thread's stack, so the thread must not return while the driver may still write into
      // them.
      ks_app::Frame frames[2] = {ks_app::Frame(frameBytes), ks_app::Frame(frameBytes)};
      for (ks_app::Frame& frame : frames) frame.Read(pin_);
      // The index alternates 0, 1, 0, 1, which is the order the reads were queued in, so each wait
      // is for the oldest one.
      for (size_t i = 0; !stop_; i = (i + 1) % 2) {
        DWORD bytes = 0;
        const bool ok = frames[i].Wait(pin_, &bytes);
        // A read that succeeds with DataUsed 0 is queued again but not counted, so Delivered()
        // grows only with frames that carried data.
        if (ok && frames[i].Header().DataUsed != 0) ++delivered_;
        if (!ok) break;  // cancelled by the close
        frames[i].Read(pin_);
      }
      // Leaving the loop says something about one frame only; the other may still be queued. Both
      // events are awaited, up to 30 seconds each, before the frames go out of scope.
      for (ks_app::Frame& frame : frames) WaitForSingleObject(frame.Overlapped().hEvent, 30000);
    });
  }
  ~RunningPin() { Close(); }
  // The order matters. stop_ is set first so the reader queues nothing more once it sees it,
  // closing the handle then brings back the read it is blocked on, and only after that can the
  // join finish. A second call, such as the destructor's after an explicit Close(), returns at the
  // null check.
  void Close() {
    if (pin_ == nullptr) return;
    stop_ = true;
    CloseHandle(pin_);
    reader_.join();
    pin_ = nullptr;
  }
  HANDLE Handle() const { return pin_; }
  int Delivered() const { return delivered_; }

 private:
  // Needs no lock although the reader uses it: it is written before the reader starts and cleared
  // only after the join.
  HANDLE pin_ = nullptr;
  std::atomic<bool> stop_{false};
  // Atomic because the test thread polls it while the reader counts.
  std::atomic<int> delivered_{0};
  std::thread reader_;
};

// What the threads found; each entry names the request and what came back.
class Findings {
 public:
  void Add(const std::string& what) {
    std::lock_guard<std::mutex> guard(lock_);
    // Only the first 20 findings are kept, so a failure repeated in every round of every thread
    // does not flood the report. One entry is enough to fail the test.
    if (list_.size() < 20) list_.push_back(what);
  }
  // Gives one finding per line and an empty string when there are none, which is what the tests
  // compare with.
  std::string Text() {
    std::lock_guard<std::mutex> guard(lock_);
    std::ostringstream text;
    for (const std::string& line : list_) text << line << "\n";
    return text.str();
  }

 private:
  std::mutex lock_;
  std::vector<std::string> list_;
};

// Sends a KSPROPERTY followed directly by the instance bytes. The buffer is 64 bytes of uint64_t,
// which gives the alignment KSPROPERTY needs; the header takes 24, so the instance data may be at
// most 40 bytes. The largest used here is the 16 bytes of a picture control, a 40-byte request.
Reply Property(HANDLE object, const GUID& set, ULONG id, ULONG flags, const void* instance, ULONG instanceBytes,
               PatternBuffer& value) {
  uint64_t request[8] = {};
  auto* property = reinterpret_cast<KSPROPERTY*>(request);
  property->Set = set;
  property->Id = id;
  property->Flags = flags;
  // Requests without instance data pass a null pointer, which memcpy must not be given even for a
  // length of 0.
  if (instanceBytes != 0) std::memcpy(property + 1, instance, instanceBytes);
  return SendProperty(object, request, sizeof(KSPROPERTY) + instanceBytes, value);
}

// Each runs on one board of each family.
class ConcurrentRequests : public ::testing::TestWithParam<test_boards::BoardRow> {};

// Sets up one running video pin, one running audio pin and a clock, lets kThreads clients send the
// same mix of requests to these shared handles, then checks that both pins still deliver. The
// clients record findings instead of asserting, so one wrong answer does not end a thread's
// remaining requests.
TEST_P(ConcurrentRequests, RequestsFromSeveralThreadsWhilePinsRunKeepTheirStatus) {
  StepWatchdog watchdog("requests from several threads while pins run");
  test_rig::CaptureRig rig;
  const int board = rig.Plug(EveryInputAt(GetParam().id, kWidth, kHeight));
  ASSERT_TRUE(rig.Start(board));
  // Every answer below names the input: the driver has taken it first.
  ASSERT_TRUE(rig.WaitForStableInput(board, 0));
  HANDLE video = OpenFilterOf(rig.DevInst(board), KSCATEGORY_VIDEO, L"hdvideo1");
  HANDLE audio = OpenFilterOf(rig.DevInst(board), KSCATEGORY_AUDIO, L"hdaudio1");
  ASSERT_NE(video, INVALID_HANDLE_VALUE);
  ASSERT_NE(audio, INVALID_HANDLE_VALUE);
  const std::vector<uint64_t> videoRange = VideoRangeOf(video, 0, 16, kFourccYuy2, kWidth, kHeight);
  const std::vector<uint64_t> videoFormat = IntersectRange(video, 0, videoRange);
  const std::vector<uint64_t> audioFormat = IntersectRange(audio, 0, FirstDataRange(audio, 0));
  ASSERT_FALSE(videoFormat.empty());
  ASSERT_FALSE(audioFormat.empty());
  // Both headers point into the vectors above, which therefore have to stay alive and unchanged
  // while the threads read them.
  const auto* videoHeader = reinterpret_cast<const KSDATAFORMAT*>(videoFormat.data());
  const auto* audioHeader = reinterpret_cast<const KSDATAFORMAT*>(audioFormat.data());
  // YUY2 takes two bytes per pixel, so a 640x480 picture would be 614400 bytes.
  const ULONG image = kWidth * kHeight * 2;

  watchdog.Step("capture pins run");
  RunningPin capture(video, 0, videoHeader, image);
  RunningPin sound(audio, 0, audioHeader, 1920);
  ASSERT_NE(capture.Handle(), nullptr);
  ASSERT_NE(sound.Handle(), nullptr);
  HANDLE clock = nullptr;
  KSCLOCK_CREATE create{0};
  ASSERT_EQ(KsCreateClock(video, &create, &clock), static_cast<DWORD>(ERROR_SUCCESS));

  watchdog.Step("requests from several threads");
  Findings findings;
  // Counts the preview pins that were created, so the test can tell that this part ran at all and
  // was not answered with busy every time.
  std::atomic<int> previewsRun{0};
  // Captures everything by reference; this holds because all threads are joined before these
  // locals go away. Only the thread number differs between clients.
  auto client = [&](int thread) {
    // Kept per thread, because only reads made by one thread have a known order. With a shared
    // value, a thread that read 10 could compare it with an 11 another thread read later but
    // stored first, and report a false step back.
    LONGLONG lastTime = 0;
    for (int round = 0; round < kRounds; ++round) {
      const std::string where = "thread " + std::to_string(thread) + ", round " + std::to_string(round) + ": ";
      auto expect = [&](const char* what, const Reply& reply, DWORD error, DWORD returned, const PatternBuffer& value) {
        if (::testing::AssertionResult result = AnsweredWith(reply, error, returned, value); !result)
          findings.Add(where + what + ": " + result.message());
      };
      // A SET's value is the caller's data: only its status is checked.
      auto expectStatus = [&](const char* what, const Reply& reply, DWORD error) {
        if (reply.error != error)
          findings.Add(where + what + ": error " + std::to_string(reply.error) + ", expected " + std::to_string(error));
      };
      KSPROPERTY_VIDEOPROCAMP_S procAmp{};
      procAmp.Value = 100 + thread;
      procAmp.Flags = KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL;
      // The bytes that follow the KSPROPERTY in the structure: value, flags, capabilities and
      // padding. Property() writes its own header and appends these, so the request is again a
      // whole KSPROPERTY_VIDEOPROCAMP_S.
      const ULONG procAmpWords = sizeof procAmp - sizeof(KSPROPERTY);
      {
        // The set passes the structure twice: its words as instance data in the request, and the
        // whole of it as the value buffer.
        PatternBuffer value(sizeof procAmp);
        std::memcpy(value.Data(), &procAmp, sizeof procAmp);
        expectStatus("brightness set",
                     Property(video, PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS,
                              KSPROPERTY_TYPE_SET, &procAmp.Value, procAmpWords, value),
                     ERROR_SUCCESS);
      }
      {
        PatternBuffer value(sizeof procAmp);
        const Reply reply = Property(video, PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS,
                                     KSPROPERTY_TYPE_GET, &procAmp.Value, procAmpWords, value);
        expect("brightness get", reply, ERROR_SUCCESS, sizeof procAmp, value);
        const LONG brightness = reinterpret_cast<const KSPROPERTY_VIDEOPROCAMP_S*>(value.Data())->Value;
        // Another thread may have set its own brightness between this thread's set and get: thread
        // 2 writes 102 and may read 100. Hence a range check, not equality. The value from before
        // the test cannot appear, since this thread's set came first.
        if (reply.error == ERROR_SUCCESS && (brightness < 100 || brightness >= 100 + kThreads))
          findings.Add(where + "brightness " + std::to_string(brightness) + " is no thread's value");
      }
      {
        PatternBuffer value(16);
        const Reply reply = Property(video, kCaptureSettingsSet, 0, KSPROPERTY_TYPE_GET, nullptr, 0, value);
        expect("channel info", reply, ERROR_SUCCESS, 16, value);
        const auto* info = reinterpret_cast<const ULONG*>(value.Data());
        // The answer is four ULONGs, of which the second and third must be the width and height of
        // the plugged input.
        if (reply.error == ERROR_SUCCESS && (info[0] != 1 || info[1] != kWidth || info[2] != kHeight || info[3] != 0))
          findings.Add(where + "channel info {" + std::to_string(info[0]) + ", " + std::to_string(info[1]) + ", " +
                       std::to_string(info[2]) + ", " + std::to_string(info[3]) + "}");
      }
      {
        PatternBuffer value(4);
        const Reply reply =
            Property(capture.Handle(), KSPROPSETID_Connection, KSPROPERTY_CONNECTION_STATE, KSPROPERTY_TYPE_GET, nullptr, 0, value);
        expect("state of the running pin", reply, ERROR_SUCCESS, 4, value);
        if (*reinterpret_cast<const ULONG*>(value.Data()) != KSSTATE_RUN) findings.Add(where + "the running pin left RUN");
      }
      {
        // A running pin keeps its format: the change is refused and the format reads back unchanged.
        PatternBuffer value(videoHeader->FormatSize);
        // The value is the very format the pin already holds, so a refusal can only come from the
        // pin's state and not from a bad format.
        std::memcpy(value.Data(), videoFormat.data(), videoHeader->FormatSize);
        expectStatus("format change of the running video pin",
                     Property(capture.Handle(), KSPROPSETID_Connection, KSPROPERTY_CONNECTION_DATAFORMAT,
                              KSPROPERTY_TYPE_SET, nullptr, 0, value),
                     ERROR_BAD_COMMAND);
        PatternBuffer audioValue(audioHeader->FormatSize);
        std::memcpy(audioValue.Data(), audioFormat.data(), audioHeader->FormatSize);
        expectStatus("format change of the fixed-format audio pin",
                     Property(sound.Handle(), KSPROPSETID_Connection, KSPROPERTY_CONNECTION_DATAFORMAT,
                              KSPROPERTY_TYPE_SET, nullptr, 0, audioValue),
                     ERROR_INVALID_FUNCTION);
        // The buffer is larger than the format, so the returned byte count has to show the
        // format's real size.
        PatternBuffer current(4096);
        const Reply reply = Property(capture.Handle(), KSPROPSETID_Connection, KSPROPERTY_CONNECTION_DATAFORMAT,
                                     KSPROPERTY_TYPE_GET, nullptr, 0, current);
        expect("format of the running video pin", reply, ERROR_SUCCESS, videoHeader->FormatSize, current);
        if (std::memcmp(current.Data(), videoFormat.data(), videoHeader->FormatSize) != 0)
          findings.Add(where + "the running pin's format changed");
      }
      {
        const ULONG rangeBytes = reinterpret_cast<const KSDATARANGE*>(videoRange.data())->FormatSize;
        const ULONG requestBytes = sizeof(KSP_PIN) + sizeof(KSMULTIPLE_ITEM) + rangeBytes;
        // The request is a KSP_PIN, a KSMULTIPLE_ITEM and the range, back to back. The size is
        // rounded up to whole 8-byte words: 133 bytes would need (133 + 7) / 8 = 17 words. The
        // vector starts zeroed, so the pin id stays 0.
        std::vector<uint64_t> request((requestBytes + 7) / 8);
        auto* property = reinterpret_cast<KSP_PIN*>(request.data());
        property->Property.Set = KSPROPSETID_Pin;
        property->Property.Id = KSPROPERTY_PIN_DATAINTERSECTION;
        property->Property.Flags = KSPROPERTY_TYPE_GET;
        auto* list = reinterpret_cast<KSMULTIPLE_ITEM*>(property + 1);
        *list = KSMULTIPLE_ITEM{static_cast<ULONG>(sizeof(KSMULTIPLE_ITEM)) + rangeBytes, 1};
        std::memcpy(list + 1, videoRange.data(), rangeBytes);
        PatternBuffer value(4096);
        expect("intersection",
               SendProperty(video, request.data(), requestBytes, value),
               ERROR_SUCCESS, videoHeader->FormatSize, value);
      }
      {
        // The pin id and the reserved word that follow the KSPROPERTY in a KSP_PIN.
        const ULONG pinId[2] = {0, 0};
        PatternBuffer value(sizeof(KSPIN_CINSTANCES));
        const Reply reply = Property(video, KSPROPSETID_Pin, KSPROPERTY_PIN_CINSTANCES, KSPROPERTY_TYPE_GET, pinId,
                                     sizeof pinId, value);
        expect("capture pin instances", reply, ERROR_SUCCESS, sizeof(KSPIN_CINSTANCES), value);
        const auto* instances = reinterpret_cast<const KSPIN_CINSTANCES*>(value.Data());
        // The count stays at 1 whatever the other threads do: their attempts at a second capture
        // pin are refused, and preview pins use another pin id or another filter handle.
        if (instances->PossibleCount != 1 || instances->CurrentCount != 1)
          findings.Add(where + "capture pin instances {" + std::to_string(instances->PossibleCount) + ", " +
                       std::to_string(instances->CurrentCount) + "}");
      }
      for (HANDLE filter : {video, audio}) {
        HANDLE second = nullptr;
        const KSDATAFORMAT* format = filter == video ? videoHeader : audioHeader;
        // Pin 0 of both filters is held for the whole run and the format is one it accepts, so
        // busy is the one right answer. A pin that was created all the same is closed, so it does
        // not disturb later rounds.
        if (const DWORD error = ks_app::CreatePin(filter, 0, format, &second); error != ERROR_BUSY) {
          findings.Add(where + "a second capture pin came back with " + std::to_string(error));
          if (second != nullptr) CloseHandle(second);
        }
      }
      {
        PatternBuffer value(sizeof(LONGLONG));
        const Reply reply = Property(clock, KSPROPSETID_Clock, KSPROPERTY_CLOCK_TIME, KSPROPERTY_TYPE_GET, nullptr, 0, value);
        expect("clock time", reply, ERROR_SUCCESS, sizeof(LONGLONG), value);
        LONGLONG time = 0;
        std::memcpy(&time, value.Data(), sizeof time);
        // Two reads may give the same time; only a smaller one is a finding.
        if (time < lastTime) findings.Add(where + "the clock went back");
        lastTime = time;
      }
      {
        // The preview pin: one thread at a time gets it; the others are told it is busy. Where a filter has one pin,
        // each thread's own handle of the filter has its capture pin to run.
        const bool ownFilter = GetParam().family->videoPins < 2;
        const HANDLE previewFilter =
            ownFilter ? OpenFilterOf(rig.DevInst(board), KSCATEGORY_VIDEO, L"hdvideo1") : video;
        HANDLE preview = nullptr;
        // On the shared filter the threads compete for pin 1, so both success and busy are right.
        // On a handle of its own a thread has no rival for pin 0, and busy is then a finding too.
        const DWORD error = ks_app::CreatePin(previewFilter, ownFilter ? 0 : 1, videoHeader, &preview);
        if (error == ERROR_SUCCESS) {
          for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN})
            if (!ks_app::SetState(preview, state))
              findings.Add(where + "preview pin state " + std::to_string(state) + ": " + std::to_string(GetLastError()));
          ks_app::Frame frame(image);
          frame.Read(preview);
          DWORD bytes = 0;
          // The bounded wait comes first, so a frame that never arrives becomes a finding after 30
          // seconds; the result is asked for only once the event is set.
          if (WaitForSingleObject(frame.Overlapped().hEvent, 30000) != WAIT_OBJECT_0 || !frame.Wait(preview, &bytes) ||
              frame.Header().DataUsed != image)
            findings.Add(where + "a preview frame did not come back whole");
          CloseHandle(preview);
          ++previewsRun;
        } else if (error != ERROR_BUSY || ownFilter) {
          findings.Add(where + "preview pin creation: " + std::to_string(error));
        }
        // The shared video handle must stay open, as the other threads and the capture pin still
        // use it.
        if (ownFilter) CloseHandle(previewFilter);
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(client, t);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(findings.Text(), "");
  EXPECT_GT(previewsRun.load(), 0);

  watchdog.Step("the capture pins still deliver");
  // The counts are taken after the clients have ended, so frames delivered during the load cannot
  // hide a pin that stalled under it.
  const int videoBefore = capture.Delivered();
  const int audioBefore = sound.Delivered();
  // The result of the wait is not used: the two checks below tell which of the pins stayed silent.
  test_support::WaitUntil(
      [&] { return capture.Delivered() != videoBefore && sound.Delivered() != audioBefore; }, kStreamDeadline,
      std::chrono::milliseconds(10));
  EXPECT_GT(capture.Delivered(), videoBefore);
  EXPECT_GT(sound.Delivered(), audioBefore);
  CloseHandle(clock);
  capture.Close();
  sound.Close();
  CloseHandle(audio);
  CloseHandle(video);
}

}  // namespace

namespace {

// One thread steps a pin through its states over and over while another keeps a read outstanding: every read is
// refused at once (STOP, ACQUIRE), filled whole, or cancelled untouched when the pin steps back; none is left behind.
TEST_P(ConcurrentRequests, ReadsRaceStateChangesAndEachComesBackOnce) {
  StepWatchdog watchdog("reads racing state changes");
  test_rig::CaptureRig rig;
  const int board = rig.Plug(EveryInputAt(GetParam().id, kWidth, kHeight));
  ASSERT_TRUE(rig.Start(board));
  struct Stream {
    const char* name;
    const GUID* category;
    const wchar_t* reference;
    // The video pin's read header has a KS_FRAME_INFO behind the KSSTREAM_HEADER; the audio pin's
    // has none.
    ULONG headerSize;
  };
  for (const Stream& s : {Stream{"video", &KSCATEGORY_VIDEO, L"hdvideo1", sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO)},
                          Stream{"audio", &KSCATEGORY_AUDIO, L"hdaudio1", sizeof(KSSTREAM_HEADER)}}) {
    SCOPED_TRACE(s.name);
    watchdog.Step(std::string("reads racing state changes of the ") + s.name + " pin");
    HANDLE filter = OpenFilterOf(rig.DevInst(board), *s.category, s.reference);
    ASSERT_NE(filter, INVALID_HANDLE_VALUE);
    const std::vector<uint64_t> format =
        s.category == &KSCATEGORY_VIDEO ? IntersectRange(filter, 0, VideoRangeOf(filter, 0, 16, kFourccYuy2, kWidth, kHeight))
                                        : IntersectRange(filter, 0, FirstDataRange(filter, 0));
    ASSERT_FALSE(format.empty());
    const ULONG frameBytes = ReadBytesOf(*reinterpret_cast<const KSDATAFORMAT*>(format.data()));
    HANDLE pin = nullptr;
    ASSERT_EQ(ks_app::CreatePin(filter, 0, reinterpret_cast<const KSDATAFORMAT*>(format.data()), &pin), 0u);

    Findings findings;
    std::atomic<bool> stepping{true};
    std::thread stepper([&] {
      // Each step goes to a neighbouring state and the cycle ends in STOP, where the pin also
      // began, so every round can start with ACQUIRE.
      const KSSTATE cycle[] = {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN, KSSTATE_PAUSE, KSSTATE_ACQUIRE, KSSTATE_STOP};
      for (int round = 0; round < kRounds; ++round) {
        for (KSSTATE state : cycle)
          if (!ks_app::SetState(pin, state))
            findings.Add("round " + std::to_string(round) + ": state " + std::to_string(state) + " refused");
        // Pauses of 0, 5 and 10 ms in turn, taken in STOP, shift the state changes against the
        // reads.
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 3 * 5));
      }
      stepping = false;
    });
    int filled = 0;
    int cancelled = 0;
    while (stepping) {
      // Buffer, header and event are new for each read, so the untouched pattern and DataUsed 0
      // describe this read alone.
      PatternBuffer data(frameBytes);
      std::vector<uint64_t> header((s.headerSize + 7) / 8, 0);
      auto* h = reinterpret_cast<KSSTREAM_HEADER*>(header.data());
      h->Size = s.headerSize;
      h->FrameExtent = frameBytes;
      h->Data = data.Data();
      OVERLAPPED overlapped{};
      overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
      SetLastError(ERROR_SUCCESS);
      const BOOL done = DeviceIoControl(pin, IOCTL_KS_READ_STREAM, nullptr, 0, h, s.headerSize, nullptr, &overlapped);
      const DWORD error = done ? DWORD{ERROR_SUCCESS} : GetLastError();
      // A refusal is complete when the call returns, so the frame can be checked without waiting
      // for the event.
      if (error == ERROR_BAD_COMMAND) {
        if (!data.UntouchedFrom(0) || h->DataUsed != 0) findings.Add("a refused read wrote into its frame");
      } else if (error == ERROR_IO_PENDING || error == ERROR_SUCCESS) {
        DWORD bytes = 0;
        if (WaitForSingleObject(overlapped.hEvent, 30000) != WAIT_OBJECT_0) {
          findings.Add("a read did not come back");
          // CancelIo reaches only requests issued by the calling thread, which this read was. The
          // second wait is there because the driver may use the buffer and the OVERLAPPED, both
          // local to this pass, until the read ends.
          CancelIo(pin);
          WaitForSingleObject(overlapped.hEvent, 30000);
        } else if (GetOverlappedResult(pin, &overlapped, &bytes, FALSE)) {
          ++filled;
          // A filled read must hold exactly one frame, with the pattern behind it intact.
          if (h->DataUsed != frameBytes || !data.UntouchedFrom(frameBytes))
            findings.Add("a filled read holds " + std::to_string(h->DataUsed) + " bytes");
        } else if (GetLastError() == ERROR_OPERATION_ABORTED) {
          ++cancelled;
          if (h->DataUsed != 0 || !data.UntouchedFrom(0)) findings.Add("a cancelled read was written into");
        } else {
          findings.Add("a read came back with " + std::to_string(GetLastError()));
        }
      } else {
        findings.Add("a read was refused with " + std::to_string(error));
      }
      CloseHandle(overlapped.hEvent);
    }
    stepper.join();
    EXPECT_EQ(findings.Text(), "");
    // If every read had been refused, the race would not have been exercised, so at least one must
    // have been queued and come back.
    EXPECT_GT(filled + cancelled, 0);
    CloseHandle(pin);
    CloseHandle(filter);
  }
}

}  // namespace

namespace {

// Channel information and picture controls asked from several threads while the board powers down and up and stops
// and starts: every request is answered, the input size is the input's or, while the board cannot be read, 0 x 0.
TEST_P(ConcurrentRequests, ChannelInfoIsAnsweredThroughPowerAndStopCycles) {
  StepWatchdog watchdog("channel information through power and stop cycles");
  test_rig::CaptureRig rig;
  const int board = rig.Plug(EveryInputAt(GetParam().id, kWidth, kHeight));
  ASSERT_TRUE(rig.Start(board));
  HANDLE video = OpenFilterOf(rig.DevInst(board), KSCATEGORY_VIDEO, L"hdvideo1");
  ASSERT_NE(video, INVALID_HANDLE_VALUE);

  Findings findings;
  std::atomic<bool> cycling{true};
  std::atomic<int> withInput{0};
  // Asks without a pause on one filter handle that stays open across the cycles, so requests can
  // fall into any moment of a power change or a stop.
  auto asker = [&] {
    while (cycling) {
      PatternBuffer info(16);
      const Reply reply = Property(video, kCaptureSettingsSet, 0, KSPROPERTY_TYPE_GET, nullptr, 0, info);
      if (::testing::AssertionResult result = AnsweredWith(reply, ERROR_SUCCESS, 16, info); !result) {
        findings.Add(std::string("channel info: ") + result.message());
        continue;
      }
      const auto* words = reinterpret_cast<const ULONG*>(info.Data());
      // Width and height must belong together: the full size or 0 x 0. A width with a height of 0
      // would be a half-updated answer and is a finding.
      if (words[0] != 1 || words[3] != 0 || !((words[1] == kWidth && words[2] == kHeight) || (words[1] == 0 && words[2] == 0)))
        findings.Add("channel info {" + std::to_string(words[0]) + ", " + std::to_string(words[1]) + ", " +
                     std::to_string(words[2]) + ", " + std::to_string(words[3]) + "}");
      if (words[1] != 0) ++withInput;
      KSPROPERTY_VIDEOPROCAMP_S procAmp{};
      PatternBuffer value(sizeof procAmp);
      const ULONG instance[4] = {};  // the value words of the request
      if (::testing::AssertionResult result =
              AnsweredWith(Property(video, PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_CONTRAST,
                                    KSPROPERTY_TYPE_GET, instance, sizeof procAmp - sizeof(KSPROPERTY), value),
                           ERROR_SUCCESS, sizeof procAmp, value);
          !result)
        findings.Add(std::string("contrast: ") + result.message());
    }
  };
  std::vector<std::thread> askers;
  for (int t = 0; t < 3; ++t) askers.emplace_back(asker);
  // At least two cycles: a setting of 100 gives 5, while 20 would give 1 and is raised to 2.
  const int cycles = std::max(kRepetitions.lifeCycles / 20, 2);
  for (int cycle = 0; cycle < cycles; ++cycle) {
    watchdog.Step("power down and up", cycle);
    rig.SetPower(board, test_rig::kD3);
    rig.SetPower(board, test_rig::kD0);
    watchdog.Step("stop and start", cycle);
    EXPECT_TRUE(rig.Stop(board));
    EXPECT_TRUE(rig.Start(board));
  }
  // The input is seen again once the board runs.
  const int seen = withInput;
  test_support::WaitUntil([&] { return withInput != seen; }, kStreamDeadline, std::chrono::milliseconds(10));
  // Cleared only after the wait, because the askers are the ones that raise withInput.
  cycling = false;
  for (std::thread& thread : askers) thread.join();
  EXPECT_EQ(findings.Text(), "");
  EXPECT_GT(withInput.load(), seen);
  CloseHandle(video);
}

INSTANTIATE_TEST_SUITE_P(Boards, ConcurrentRequests, ::testing::ValuesIn(test_boards::kRepresentativeAudioBoards),
                         test_boards::RowName{});

}  // namespace
