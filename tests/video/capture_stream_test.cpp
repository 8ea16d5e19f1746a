// Capturing from a board's video filters as an application does, on each row of the board table with two inputs:
// pictures equal to what the board sent, message frames while there is no signal, stream headers per pin, and the
// filter's property sets.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "sim/pattern/pattern_renderer.h"
#include "sim/pattern/test_picture.h"
#include "tests/support/board_rows.h"
#include "tests/support/capture_rig.h"
#include "tests/user/ks_app.h"
#include "tests/video/video_app.h"

namespace {

using video_test::CreateStoppedPin;
using video_test::kCapturePin;
using video_test::kPreviewPin;
using video_test::OpenVideoFilter;
using video_test::ProcAmp;
using video_test::RangeAt;
using video_test::ReadFrame;
using video_test::RunPin;
using video_test::StopPin;

using test_boards::BoardRow;
using test_rig::CaptureRig;
using test_rig::RigBoard;
using test_rig::RigInput;

// The second input's filter is part of several cases: the rows with two inputs.
class CaptureStream : public ::testing::TestWithParam<BoardRow> {};
class FilterProperties : public ::testing::TestWithParam<BoardRow> {};

// {B3D810E2-290F-491D-B27C-732D8919BF54}, as Tessel declares it.
const GUID kCaptureSettingsSet = {0xB3D810E2, 0x290F, 0x491D, {0xB2, 0x7C, 0x73, 0x2D, 0x89, 0x19, 0xBF, 0x54}};

TEST_P(CaptureStream, PicturesEqualTheFramesTheBoardSentAndMessageFramesReplaceAMissingSignal) {
  CaptureRig rig({RigBoard{GetParam().id, 0, {RigInput{true, 1920, 1080, false}, RigInput{false, 1920, 1080, false}}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  HANDLE filter1 = OpenVideoFilter(L"hdvideo1");
  HANDLE filter2 = OpenVideoFilter(L"hdvideo2");
  HANDLE picture = RunPin(filter1, kCapturePin, 0);  // YUY2 1920x1080 at 60
  HANDLE message = RunPin(filter2, kCapturePin, 0);
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(message, nullptr);

  sim::pattern::PatternRenderer renderer;
  renderer.Configure(0, sim::pattern::Layout::kYuy2, 1920, 1080, 4147200);
  std::optional<uint32_t> previous;
  for (int i = 0; i < 5; ++i) {
    ks_app::Frame frame(4147200);
    DWORD used = 0;
    ASSERT_TRUE(ReadFrame(picture, frame, &used));
    ASSERT_EQ(frame.Header().DataUsed, 4147200u);
    std::optional<sim::pattern::Stamp> stamp = sim::pattern::DecodeStamp(frame.Data(), 1920, 1080, 3840);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->channel, 0u);
    EXPECT_EQ(std::memcmp(frame.Data(), renderer.Render(stamp->frame), 4147200), 0) << "frame " << stamp->frame;
    if (previous) EXPECT_GT(stamp->frame, *previous);
    previous = stamp->frame;
    EXPECT_EQ(frame.Info().ExtendedHeaderSize, sizeof(KS_FRAME_INFO));
  }

  ks_app::Frame frame(4147200);
  DWORD used = 0;
  ASSERT_TRUE(ReadFrame(message, frame, &used));
  ASSERT_EQ(frame.Header().DataUsed, 4147200u);
  size_t bright = 0;
  for (size_t i = 0; i < 4147200; i += 2) bright += frame.Data()[i] > 128 ? 1 : 0;
  EXPECT_GT(bright, 100u) << "the message text";
  EXPECT_LT(bright, 4147200u / 2 / 10) << "a black frame behind the text";
  StopPin(picture);
  StopPin(message);
  CloseHandle(filter1);
  CloseHandle(filter2);
}

TEST_P(CaptureStream, ScaledAndConvertedFormatsDeliverWholeFrames) {
  CaptureRig rig({RigBoard{GetParam().id, 0, {}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  // NV12 1280x720, RGB32 640x480, RGB24 1920x1080 (rows 44, 67, 86).
  const std::pair<size_t, DWORD> rows[] = {{44, 1280 * 720 * 3 / 2}, {67, 640 * 480 * 4}, {86, 1920 * 1080 * 3}};
  for (const auto& [row, bytes] : rows) {
    HANDLE filter = OpenVideoFilter(L"hdvideo1");
    HANDLE pin = RunPin(filter, kCapturePin, row);
    ASSERT_NE(pin, nullptr) << row;
    ks_app::Frame frame(bytes);
    DWORD used = 0;
    ASSERT_TRUE(ReadFrame(pin, frame, &used)) << row;
    EXPECT_EQ(frame.Header().DataUsed, bytes) << row;
    StopPin(pin);
    CloseHandle(filter);
  }
}

TEST_P(CaptureStream, ThePreviewPinCarriesNoTime) {
  CaptureRig rig({RigBoard{GetParam().id, 0, {}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  HANDLE filter = OpenVideoFilter(L"hdvideo1");
  HANDLE preview = RunPin(filter, kPreviewPin, 20);  // YUY2 640x480
  ASSERT_NE(preview, nullptr);
  ks_app::Frame frame(640 * 480 * 2);
  DWORD used = 0;
  ASSERT_TRUE(ReadFrame(preview, frame, &used));
  EXPECT_EQ(frame.Header().OptionsFlags & (KSSTREAM_HEADER_OPTIONSF_TIMEVALID | KSSTREAM_HEADER_OPTIONSF_DURATIONVALID), 0u);
  EXPECT_EQ(frame.Header().PresentationTime.Time, 0);
  EXPECT_EQ(frame.Header().Duration, 0);
  EXPECT_EQ(frame.Info().ExtendedHeaderSize, sizeof(KS_FRAME_INFO));
  StopPin(preview);
  CloseHandle(filter);
}

TEST_P(CaptureStream, TheCapturePinStampsRisingTimesFromItsClock) {
  CaptureRig rig({RigBoard{GetParam().id, 0, {}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  HANDLE filter = OpenVideoFilter(L"hdvideo1");
  HANDLE pin = CreateStoppedPin(filter, kCapturePin, RangeAt(filter, 20));  // YUY2 640x480 at 60
  ASSERT_NE(pin, nullptr);
  HANDLE clock = ks_app::UseFilterClock(filter, pin);
  ASSERT_NE(clock, nullptr);
  for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) ASSERT_TRUE(ks_app::SetState(pin, state));
  LONGLONG previous = -1;
  for (int i = 0; i < 4; ++i) {
    ks_app::Frame frame(640 * 480 * 2);
    DWORD used = 0;
    ASSERT_TRUE(ReadFrame(pin, frame, &used));
    EXPECT_EQ(frame.Header().OptionsFlags & 0x110u, 0x110u);
    EXPECT_EQ(frame.Header().Duration, 166666);
    EXPECT_GT(frame.Header().PresentationTime.Time, previous);
    previous = frame.Header().PresentationTime.Time;
  }
  StopPin(pin);
  CloseHandle(clock);
  CloseHandle(filter);
}

TEST_P(CaptureStream, FixedFrameRateRepeatsTheLastFrameAndNeverSendsAnEmptyBuffer) {
  // The input brings 15 pictures a second; the pin paces itself at 60.
  CaptureRig rig({RigBoard{GetParam().id, 0, {RigInput{true, 640, 480, false, 15}}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  rig.SetSettings(0, 1);
  HANDLE filter = OpenVideoFilter(L"hdvideo1");
  HANDLE pin = RunPin(filter, kCapturePin, 20);
  ASSERT_NE(pin, nullptr);
  std::vector<uint32_t> stamps;
  for (int i = 0; i < 24; ++i) {
    ks_app::Frame frame(640 * 480 * 2);
    DWORD used = 0;
    ASSERT_TRUE(ReadFrame(pin, frame, &used));
    std::optional<sim::pattern::Stamp> stamp = sim::pattern::DecodeStamp(frame.Data(), 640, 480, 1280);
    ASSERT_TRUE(stamp.has_value()) << "frame " << i << " is not a picture the board sent";
    stamps.push_back(stamp->frame);
  }
  int repeats = 0;
  for (size_t i = 1; i < stamps.size(); ++i) {
    EXPECT_GE(stamps[i], stamps[i - 1]);
    repeats += stamps[i] == stamps[i - 1] ? 1 : 0;
  }
  EXPECT_GT(repeats, 0) << "the pin repeats its last frame between the input's pictures";
  StopPin(pin);
  CloseHandle(filter);
}

TEST_P(FilterProperties, PictureControlsArePerChannelAndStoredAsSet) {
  CaptureRig rig({RigBoard{GetParam().id, 0, {}}});
  HANDLE filter1 = OpenVideoFilter(L"hdvideo1");
  HANDLE filter2 = OpenVideoFilter(L"hdvideo2");
  const LONG defaults[] = {128, 128, 128, 128, 0};
  for (ULONG id = 0; id < 5; ++id) {
    KSPROPERTY_VIDEOPROCAMP_S value{};
    ASSERT_TRUE(ProcAmp(filter1, id, KSPROPERTY_TYPE_GET, &value)) << id;
    EXPECT_EQ(value.Value, defaults[id]) << id;
    EXPECT_EQ(value.Flags, static_cast<ULONG>(KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL));
  }
  KSPROPERTY_VIDEOPROCAMP_S set{};
  set.Value = 300;  // no range check: stored as set
  ASSERT_TRUE(ProcAmp(filter1, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, KSPROPERTY_TYPE_SET, &set));
  KSPROPERTY_VIDEOPROCAMP_S got{};
  ASSERT_TRUE(ProcAmp(filter1, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, KSPROPERTY_TYPE_GET, &got));
  EXPECT_EQ(got.Value, 300);
  ASSERT_TRUE(ProcAmp(filter2, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, KSPROPERTY_TYPE_GET, &got));
  EXPECT_EQ(got.Value, 128) << "the other channel keeps its own value";
  EXPECT_FALSE(ProcAmp(filter1, KSPROPERTY_VIDEOPROCAMP_GAMMA, KSPROPERTY_TYPE_GET, &got));
  CloseHandle(filter1);
  CloseHandle(filter2);
}

struct ChannelInfo {
  ULONG channel, width, height, mft;
};

BOOL GetChannelInfo(HANDLE filter, ULONG id, void* answer, ULONG bytes, DWORD* returned) {
  KSPROPERTY property{};
  property.Set = kCaptureSettingsSet;
  property.Id = id;
  property.Flags = KSPROPERTY_TYPE_GET;
  return DeviceIoControl(filter, IOCTL_KS_PROPERTY, &property, sizeof property, answer, bytes, returned, nullptr);
}

TEST_P(FilterProperties, ChannelItemAnswersChannelAndInputSize) {
  CaptureRig rig({RigBoard{GetParam().id, 0, {RigInput{true, 1920, 540, true}, RigInput{false, 1280, 720, false}}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  HANDLE filter1 = OpenVideoFilter(L"hdvideo1");
  HANDLE filter2 = OpenVideoFilter(L"hdvideo2");
  ChannelInfo info{};
  DWORD returned = 0;
  ASSERT_TRUE(GetChannelInfo(filter1, 0, &info, sizeof info, &returned));
  EXPECT_EQ(returned, 16u);
  EXPECT_EQ(info.channel, 1u);
  EXPECT_EQ(info.width, 1920u);
  EXPECT_EQ(info.height, 1080u) << "an interlaced field height is doubled";
  EXPECT_EQ(info.mft, 0u);
  ASSERT_TRUE(GetChannelInfo(filter2, 0, &info, sizeof info, &returned));
  EXPECT_EQ(info.channel, 2u);
  EXPECT_EQ(info.width, 0u);
  EXPECT_EQ(info.height, 0u);

  EXPECT_FALSE(GetChannelInfo(filter1, 1, &info, sizeof info, &returned)) << "item 1 is not served";
  EXPECT_FALSE(GetChannelInfo(filter1, 2, &info, sizeof info, &returned)) << "item 2 is family 3's";
  EXPECT_FALSE(GetChannelInfo(filter1, 0, &info, 8, &returned)) << "an answer buffer too small";
  CloseHandle(filter1);
  CloseHandle(filter2);
}

INSTANTIATE_TEST_SUITE_P(Boards, CaptureStream, ::testing::ValuesIn(test_boards::RowsWith(test_boards::kEveryBoard, 2)),
                         test_boards::RowName{});
INSTANTIATE_TEST_SUITE_P(Boards, FilterProperties,
                         ::testing::ValuesIn(test_boards::RowsWith(test_boards::kEveryBoard, 2)),
                         test_boards::RowName{});

}  // namespace
