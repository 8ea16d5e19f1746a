// Pins as an application drives them: creation with a format, one-step state changes, stream reads with headers,
// frame information and time stamps, the machine's timing of each pin's frames, cancellation, and closing in any
// order.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/user/pin_processing_times.h"
#include "tests/ks/test_driver_control.h"
#include "tests/ks/test_rig.h"
#include "tests/user/ks_app.h"

namespace {

// Two bytes a pixel, 6144 in all. A read's data buffer must hold at least this much: with 6143
// bytes the read still succeeds but delivers nothing.
constexpr ULONG kImageBytes = 64 * 48 * 2;  // the YUY2 64x48 format
// The capture pin's header with the frame information behind it. Both the pin's header size
// property and the byte count a finished read returns must equal this; the picture's own length is
// in DataUsed instead.
constexpr ULONG kFrameHeaderBytes = sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO);

// `first` is a log length taken earlier in the same test. It must not exceed the present length,
// or the start iterator would lie past the end.
std::vector<std::string> CallsAfter(size_t first) {
  std::vector<std::string> calls = ks_test::DriverCalls();
  return std::vector<std::string>(calls.begin() + static_cast<long>(first), calls.end());
}

// rfind with position 0 tests only the start of the entry, so this drops entries beginning with
// "process" and keeps the order of the rest. Exact comparisons then do not depend on how many
// passes a running pin made.
std::vector<std::string> WithoutProcessing(std::vector<std::string> calls) {
  std::erase_if(calls, [](const std::string& call) { return call.rfind("process", 0) == 0; });
  return calls;
}

// Each test starts with a rig of one device, its capture filter open and a 64x48 format agreed,
// but no pin. TearDown closes the handles before the members are destroyed, so the rig goes last
// and with nothing open; the death test at the end shows what an open handle does to a removal.
class Streaming : public ::testing::Test {
 protected:
  void SetUp() override {
    filter_ = ks_app::OpenFilter(ks_app::Interfaces(KSCATEGORY_CAPTURE).at(0).path);
    ASSERT_NE(filter_, INVALID_HANDLE_VALUE);
    format_ = ks_app::Intersect(filter_, ks_test::kCapturePin, ks_app::VideoRange(64, 48));
    ASSERT_FALSE(format_.empty());
  }
  void TearDown() override {
    // A test that closes the pin itself must set pin_ to null, or the handle would be closed a
    // second time here.
    if (pin_ != nullptr) CloseHandle(pin_);
    CloseHandle(filter_);
  }
  const KSDATAFORMAT* Format() const { return reinterpret_cast<const KSDATAFORMAT*>(format_.data()); }
  // CreatePin returns its error code directly, with 0 for success, so the creation checks do not
  // go through GetLastError.
  void CreateCapturePin() { ASSERT_EQ(ks_app::CreatePin(filter_, ks_test::kCapturePin, Format(), &pin_), 0u); }

  ks_test::Rig rig_{1};
  HANDLE filter_ = INVALID_HANDLE_VALUE;
  HANDLE pin_ = nullptr;
  // Held as 64-bit words so that the bytes are aligned for the KSDATAFORMAT that Format() casts
  // them to.
  std::vector<uint64_t> format_;
};

TEST_F(Streaming, StatesChangeOneStepAtATimeInBothDirections) {
  // Taken before the pin exists, so that the format and create entries belong to the compared
  // list.
  const size_t first = ks_test::DriverCalls().size();
  CreateCapturePin();
  EXPECT_EQ(ks_app::GetState(pin_), KSSTATE_STOP);
  // One request from STOP (0) to RUN (3) must reach the driver as 0->1, 1->2 and 2->3, and the way
  // back as the same steps reversed.
  ASSERT_TRUE(ks_app::SetState(pin_, KSSTATE_RUN));
  EXPECT_EQ(ks_app::GetState(pin_), KSSTATE_RUN);
  ASSERT_TRUE(ks_app::SetState(pin_, KSSTATE_STOP));
  EXPECT_EQ(WithoutProcessing(CallsAfter(first)),
            (std::vector<std::string>{"pin 0 format 64x48", "pin 0 create", "pin 0 state 0->1", "pin 0 state 1->2",
                                      "pin 0 state 2->3", "pin 0 state 3->2", "pin 0 state 2->1", "pin 0 state 1->0"}));
}

TEST_F(Streaming, AStateOutsideTheFourIsRefusedAndThePinStaysWhereItIs) {
  CreateCapturePin();
  // The value 4, one past RUN. It is sent through the raw property as a ULONG, since it is no
  // KSSTATE.
  ULONG state = KSSTATE_RUN + 1;
  DWORD returned = 0;
  EXPECT_FALSE(ks_app::Property(pin_, KSPROPSETID_Connection, KSPROPERTY_CONNECTION_STATE, KSPROPERTY_TYPE_SET, &state,
                                sizeof state, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(ks_app::GetState(pin_), KSSTATE_STOP);
}

TEST_F(Streaming, AFailedStepLeavesThePinWhereItGot) {
  CreateCapturePin();
  // The step to ACQUIRE succeeds and the one to PAUSE fails. The pin is not rolled back to STOP,
  // so it must report ACQUIRE afterwards.
  ks_test::Knobs().failTransitionTo = KSSTATE_PAUSE;
  EXPECT_FALSE(ks_app::SetState(pin_, KSSTATE_RUN));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SYSTEM_RESOURCES));
  EXPECT_EQ(ks_app::GetState(pin_), KSSTATE_ACQUIRE);
  // -1 equals no state, so no step fails any more and the second request carries on from ACQUIRE
  // to RUN.
  ks_test::Knobs().failTransitionTo = -1;
  EXPECT_TRUE(ks_app::SetState(pin_, KSSTATE_RUN));
}

TEST_F(Streaming, PinsAreCountedAndLimitedPerFactory) {
  CreateCapturePin();
  HANDLE second = nullptr;
  EXPECT_EQ(ks_app::CreatePin(filter_, ks_test::kCapturePin, Format(), &second), static_cast<DWORD>(ERROR_BUSY));
  KSPIN_CINSTANCES instances{};
  DWORD returned = 0;
  ASSERT_TRUE(ks_app::PinProperty(filter_, ks_test::kCapturePin, KSPROPERTY_PIN_CINSTANCES, &instances,
                                  sizeof instances, &returned));
  // Still 1: the creation refused above must not have been counted.
  EXPECT_EQ(instances.CurrentCount, 1u);
  // A format no range of the pin describes is refused, and so is a pin id the filter does not have.
  std::vector<uint64_t> odd = format_;
  // Only the width in the copy changes. The preview pin is asked because the capture pin's single
  // instance is taken and would answer ERROR_BUSY.
  reinterpret_cast<KS_DATAFORMAT_VIDEOINFOHEADER*>(odd.data())->VideoInfoHeader.bmiHeader.biWidth = 63;
  EXPECT_EQ(ks_app::CreatePin(filter_, ks_test::kPreviewPin, reinterpret_cast<KSDATAFORMAT*>(odd.data()), &second),
            static_cast<DWORD>(ERROR_NO_MATCH));
  EXPECT_EQ(ks_app::CreatePin(filter_, 5, Format(), &second), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Streaming, ReadsReturnFilledFramesWithTimeStampsAndFrameInformation) {
  CreateCapturePin();
  // The clock is set while the pin is still in STOP, before any frame can be stamped.
  HANDLE clock = ks_app::UseFilterClock(filter_, pin_);
  ASSERT_NE(clock, nullptr);
  DWORD returned = 0;
  // Read before the pin runs, this is the lower bound for the first frame's time; each later frame
  // is then compared with the one before it.
  LONGLONG before = 0;
  ASSERT_TRUE(ks_app::Property(clock, KSPROPSETID_Clock, KSPROPERTY_CLOCK_TIME, KSPROPERTY_TYPE_GET, &before,
                               sizeof before, &returned));
  ULONG headerSize = 0;
  ASSERT_TRUE(ks_app::Property(pin_, KSPROPSETID_StreamInterface, KSPROPERTY_STREAMINTERFACE_HEADERSIZE,
                               KSPROPERTY_TYPE_GET, &headerSize, sizeof headerSize, &returned));
  EXPECT_EQ(headerSize, kFrameHeaderBytes);
  ASSERT_TRUE(ks_app::SetState(pin_, KSSTATE_RUN));

  // A pending read keeps using the frame's OVERLAPPED, so the frames are allocated singly and stay
  // at their addresses while the vector grows.
  std::vector<std::unique_ptr<ks_app::Frame>> frames;
  for (int i = 0; i < 3; ++i) {
    // The 100 extra bytes keep their 0xEE fill unless the driver writes beyond the picture.
    frames.push_back(std::make_unique<ks_app::Frame>(kImageBytes + 100));
    // A read may finish at once or stay pending, and both are fine; a false result with another
    // error is not.
    if (!frames.back()->Read(pin_)) EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  }
  LONGLONG previousTime = before;
  for (int i = 0; i < 3; ++i) {
    ks_app::Frame& frame = *frames[i];
    DWORD bytes = 0;
    ASSERT_TRUE(frame.Wait(pin_, &bytes));
    EXPECT_EQ(bytes, kFrameHeaderBytes);
    EXPECT_EQ(frame.Header().DataUsed, kImageBytes);
    EXPECT_EQ(frame.Header().OptionsFlags & (KSSTREAM_HEADER_OPTIONSF_TIMEVALID | KSSTREAM_HEADER_OPTIONSF_DURATIONVALID),
              static_cast<ULONG>(KSSTREAM_HEADER_OPTIONSF_TIMEVALID | KSSTREAM_HEADER_OPTIONSF_DURATIONVALID));
    EXPECT_GE(frame.Header().PresentationTime.Time, previousTime);
    previousTime = frame.Header().PresentationTime.Time;
    EXPECT_EQ(frame.Info().ExtendedHeaderSize, sizeof(KS_FRAME_INFO));
    EXPECT_EQ(frame.Info().PictureNumber, i);
    EXPECT_EQ(frame.Data()[0], static_cast<uint8_t>(i));
    // The byte at the picture's end is the frame number plus its offset, cut to eight bits: for
    // frame 2, 2 + 6143 = 6145, which leaves 1.
    EXPECT_EQ(frame.Data()[kImageBytes - 1], static_cast<uint8_t>(i + kImageBytes - 1));
    EXPECT_EQ(frame.Data()[kImageBytes], 0xEE) << "nothing is written past the frame";
  }
  ASSERT_TRUE(ks_app::SetState(pin_, KSSTATE_STOP));
  CloseHandle(clock);
  // The pin is closed before LastPinHadClock is asked, here as in the test without a clock, and
  // nulled so that TearDown leaves it alone.
  CloseHandle(pin_);
  pin_ = nullptr;
  EXPECT_TRUE(ks_test::LastPinHadClock());
}

TEST_F(Streaming, WithoutAMasterClockFramesCarryNoTime) {
  CreateCapturePin();
  ASSERT_TRUE(ks_app::SetState(pin_, KSSTATE_RUN));
  ks_app::Frame frame(kImageBytes);
  // The result is not checked, since Wait covers a read that finished at once as well as a pending
  // one.
  frame.Read(pin_);
  DWORD bytes = 0;
  ASSERT_TRUE(frame.Wait(pin_, &bytes));
  EXPECT_EQ(frame.Header().DataUsed, kImageBytes);
  EXPECT_EQ(frame.Header().OptionsFlags & KSSTREAM_HEADER_OPTIONSF_TIMEVALID, 0u);
  CloseHandle(pin_);
  pin_ = nullptr;
  EXPECT_FALSE(ks_test::LastPinHadClock());
}

TEST_F(Streaming, ReadsWaitInPauseAndComeBackCancelledWhenThePinStepsDown) {
  CreateCapturePin();
  ks_app::Frame early(kImageBytes);
  EXPECT_FALSE(early.Read(pin_));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_COMMAND)) << "no reads before PAUSE";

  ASSERT_TRUE(ks_app::SetState(pin_, KSSTATE_PAUSE));
  ks_app::Frame waiting(kImageBytes);
  EXPECT_FALSE(waiting.Read(pin_));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  DWORD bytes = 0;
  // FALSE makes this a poll. Waiting here would not return, because nothing completes the read
  // while the pin stays in PAUSE.
  EXPECT_FALSE(GetOverlappedResult(pin_, &waiting.Overlapped(), &bytes, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE)) << "a pin processes in RUN only";

  ASSERT_TRUE(ks_app::SetState(pin_, KSSTATE_ACQUIRE));
  EXPECT_FALSE(waiting.Wait(pin_, &bytes));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(waiting.Header().DataUsed, 0u);
  // A cancelled read must signal its event too, or an application waiting on the event would hang.
  // The zero timeout checks that it is already set.
  EXPECT_EQ(WaitForSingleObject(waiting.Overlapped().hEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST_F(Streaming, HeadersAndBuffersAreCheckedAndShortBuffersCompleteEmpty) {
  CreateCapturePin();
  ASSERT_TRUE(ks_app::SetState(pin_, KSSTATE_RUN));
  ks_app::Frame plainHeader(kImageBytes, sizeof(KSSTREAM_HEADER));
  EXPECT_FALSE(plainHeader.Read(pin_));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER)) << "the pin's headers carry frame information";

  // One byte short of a picture. The read succeeds rather than fails, and the untouched fill shows
  // that no partial picture was written.
  ks_app::Frame tooSmall(kImageBytes - 1);
  tooSmall.Read(pin_);
  DWORD bytes = 0;
  ASSERT_TRUE(tooSmall.Wait(pin_, &bytes));
  EXPECT_EQ(tooSmall.Header().DataUsed, 0u);
  EXPECT_EQ(tooSmall.Data()[0], 0xEE);
}

TEST_F(Streaming, BothPinsJoinTheProcessIndexByPinId) {
  CreateCapturePin();
  std::vector<uint64_t> small = ks_app::Intersect(filter_, ks_test::kPreviewPin, ks_app::VideoRange(32, 24));
  HANDLE preview = nullptr;
  ASSERT_EQ(ks_app::CreatePin(filter_, ks_test::kPreviewPin, reinterpret_cast<KSDATAFORMAT*>(small.data()), &preview), 0u);
  ASSERT_TRUE(ks_app::SetState(pin_, KSSTATE_RUN));
  ASSERT_TRUE(ks_app::SetState(preview, KSSTATE_RUN));
  // The preview pin asked for no frame information: its headers are plain.
  ks_app::Frame previewFrame(32 * 24 * 2, sizeof(KSSTREAM_HEADER));
  previewFrame.Read(preview);
  DWORD bytes = 0;
  ASSERT_TRUE(previewFrame.Wait(preview, &bytes));
  EXPECT_EQ(previewFrame.Header().DataUsed, 32u * 24 * 2);
  std::vector<std::string> calls = ks_test::DriverCalls();
  // Searched for anywhere in the log, as the test does not fix how many other passes were made or
  // where this one falls.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "process 1 1"), calls.end());
  // TearDown knows only pin_ and filter_, so a second pin has to be closed by the test that made
  // it.
  CloseHandle(preview);
}

// Every pass serves both pins; a pin is timed only for the frames it delivered with data.
TEST_F(Streaming, EachPinIsTimedForTheFramesItDeliveredWithData) {
  CreateCapturePin();
  HANDLE preview = nullptr;
  ASSERT_EQ(ks_app::CreatePin(filter_, ks_test::kPreviewPin, Format(), &preview), 0u);
  ASSERT_TRUE(ks_app::SetState(pin_, KSSTATE_RUN));
  ASSERT_TRUE(ks_app::SetState(preview, KSSTATE_RUN));
  // Gives -1 where a handle has no times at all, which keeps that case apart from a pin that has
  // delivered 0 frames.
  auto framesOf = [](HANDLE pin) {
    const std::optional<platform::ProcessingTimes> times = platform::user::PinProcessingTimes(pin);
    return times ? static_cast<int64_t>(times->frames) : -1;
  };
  DWORD bytes = 0;
  // Each read is waited for before the next is issued, and the preview pin has no read queued, so
  // exactly three frames with data are delivered, all on the capture pin.
  for (int i = 0; i < 3; ++i) {
    ks_app::Frame frame(kImageBytes);
    frame.Read(pin_);
    ASSERT_TRUE(frame.Wait(pin_, &bytes));
  }
  const std::optional<platform::ProcessingTimes> capture = platform::user::PinProcessingTimes(pin_);
  ASSERT_TRUE(capture.has_value());
  EXPECT_EQ(capture->frames, 3u);
  EXPECT_GT(capture->worstNs, 0u);
  EXPECT_LE(capture->medianNs, capture->worstNs);
  EXPECT_EQ(framesOf(preview), 0) << "the preview pin had no frame in those passes";

  ks_app::Frame tooSmall(kImageBytes - 1);
  tooSmall.Read(preview);
  ASSERT_TRUE(tooSmall.Wait(preview, &bytes));
  EXPECT_EQ(tooSmall.Header().DataUsed, 0u);
  EXPECT_EQ(framesOf(preview), 0) << "a frame that came back empty is not timed";
  ks_app::Frame whole(kImageBytes);
  whole.Read(preview);
  ASSERT_TRUE(whole.Wait(preview, &bytes));
  EXPECT_EQ(framesOf(preview), 1);
  // The preview pin's two reads must not have added to the capture pin's count.
  EXPECT_EQ(framesOf(pin_), 3);
  EXPECT_EQ(framesOf(filter_), -1) << "a filter has no processing times of its own";
  CloseHandle(preview);
}

TEST_F(Streaming, ClosingAPinStepsItDownAndCancelsItsReads) {
  CreateCapturePin();
  ASSERT_TRUE(ks_app::SetState(pin_, KSSTATE_PAUSE));
  ks_app::Frame waiting(kImageBytes);
  waiting.Read(pin_);
  // Taken after the pin reached PAUSE, so the list below holds only what closing causes: the two
  // steps down, then the close.
  const size_t first = ks_test::DriverCalls().size();
  ASSERT_TRUE(CloseHandle(pin_));
  // The old handle value is kept only to pass to Wait. The read must have been cancelled although
  // nobody asked for a state change.
  HANDLE closed = pin_;
  pin_ = nullptr;
  DWORD bytes = 0;
  EXPECT_FALSE(waiting.Wait(closed, &bytes));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(CallsAfter(first), (std::vector<std::string>{"pin 0 state 2->1", "pin 0 state 1->0", "pin 0 close"}));
}

TEST_F(Streaming, AFilterWhoseHandleIsClosedLivesUntilItsLastPinCloses) {
  CreateCapturePin();
  ASSERT_TRUE(CloseHandle(filter_));
  filter_ = nullptr;
  // The open pin keeps the filter alive, and the pin can even be taken to RUN afterwards. The
  // filter's close entry must come last, after the pin's own.
  EXPECT_NE(ks_test::DriverCalls().back(), "filter close");
  ASSERT_TRUE(ks_app::SetState(pin_, KSSTATE_RUN));
  ASSERT_TRUE(CloseHandle(pin_));
  pin_ = nullptr;
  EXPECT_EQ(ks_test::DriverCalls().back(), "filter close");
}

TEST_F(Streaming, APinsFramingAndFormatAreItsOwnAndChangeOnlyInStop) {
  CreateCapturePin();
  std::vector<uint8_t> framing(sizeof(KSALLOCATOR_FRAMING_EX));
  DWORD returned = 0;
  ASSERT_TRUE(ks_app::Property(pin_, KSPROPSETID_Connection, KSPROPERTY_CONNECTION_ALLOCATORFRAMING_EX,
                               KSPROPERTY_TYPE_GET, framing.data(), static_cast<ULONG>(framing.size()), &returned));
  auto* item = &reinterpret_cast<KSALLOCATOR_FRAMING_EX*>(framing.data())->FramingItem[0];
  EXPECT_EQ(item->Frames, 2u);
  // The framing follows the pin's current format: 64 * 48 * 2 = 6144 bytes.
  EXPECT_EQ(item->FramingRange.Range.MaxFrameSize, kImageBytes);

  std::vector<uint64_t> smaller = ks_app::Intersect(filter_, ks_test::kCapturePin, ks_app::VideoRange(32, 24));
  ASSERT_TRUE(ks_app::Property(pin_, KSPROPSETID_Connection, KSPROPERTY_CONNECTION_DATAFORMAT, KSPROPERTY_TYPE_SET,
                               smaller.data(), sizeof(KS_DATAFORMAT_VIDEOINFOHEADER), &returned));
  KS_DATAFORMAT_VIDEOINFOHEADER current{};
  ASSERT_TRUE(ks_app::Property(pin_, KSPROPSETID_Connection, KSPROPERTY_CONNECTION_DATAFORMAT, KSPROPERTY_TYPE_GET,
                               &current, sizeof current, &returned));
  EXPECT_EQ(current.VideoInfoHeader.bmiHeader.biWidth, 32);
  // ACQUIRE is the first step out of STOP, so even there a new format must be refused.
  ASSERT_TRUE(ks_app::SetState(pin_, KSSTATE_ACQUIRE));
  EXPECT_FALSE(ks_app::Property(pin_, KSPROPSETID_Connection, KSPROPERTY_CONNECTION_DATAFORMAT, KSPROPERTY_TYPE_SET,
                                format_.data(), sizeof(KS_DATAFORMAT_VIDEOINFOHEADER), &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_COMMAND));
  ASSERT_TRUE(ks_app::Property(pin_, KSPROPSETID_Connection, KSPROPERTY_CONNECTION_DATAFORMAT, KSPROPERTY_TYPE_GET,
                               &current, sizeof current, &returned));
  EXPECT_EQ(current.VideoInfoHeader.bmiHeader.biWidth, 32) << "a refused change keeps the format";
}

TEST(StreamingDeathTest, RemovingADeviceWhileAHandleIsOpenStops) {
  // The "threadsafe" style runs the test binary anew for the child process instead of continuing
  // from a fork, which matters when other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A plain TEST with its own rig, built inside the statement so that it exists only in the dying
  // process. The handle OpenFilter returns is dropped on purpose and stays open when the device is
  // removed; the text must match the child's error output.
  EXPECT_DEATH(
      {
        ks_test::Rig rig(1);
        ks_app::OpenFilter(ks_app::Interfaces(KSCATEGORY_CAPTURE).at(0).path);
        rig.Remove(0);
      },
      "still hold filter, pin or clock handles");
}

}  // namespace
