// Capturing from a board's video filters as an application does, on each row of the board table: pictures equal to
// what the board sent, message frames while there is no signal, stream headers per pin, and the filter's property
// sets.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "sim/pattern/pattern_renderer.h"
#include "sim/pattern/test_picture.h"
#include "tests/support/board_rows.h"
#include "tests/support/capture_rig.h"
#include "tests/user/ks_app.h"
#include "tests/video/expected_output.h"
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

// Cases on the second input's filter run where the row has one; a board with one input shows the same on its only
// input in turn.
class CaptureStream : public ::testing::TestWithParam<BoardRow> {};
class FilterProperties : public ::testing::TestWithParam<BoardRow> {};

// {B3D810E2-290F-491D-B27C-732D8919BF54}, as Tessel declares it.
const GUID kCaptureSettingsSet = {0xB3D810E2, 0x290F, 0x491D, {0xB2, 0x7C, 0x73, 0x2D, 0x89, 0x19, 0xBF, 0x54}};

constexpr ULONG kYuy2 = 0x32595559;  // 'YUY2'
constexpr ULONG kNv12 = 0x3231564E;  // 'NV12'
constexpr ULONG kRgb = 0;            // BI_RGB, with the bit count
constexpr LONGLONG k60Fps = 166666;  // frame interval in 100 ns units

// A format of a capture range, and its frame's bytes.
struct FormatRow {
  const char* name;
  ULONG compression;
  USHORT bitCount;
  LONG width, height;
  DWORD bytes;
};

// What the cases take from a family's inputs and ranges.
struct FamilyStreams {
  const test_boards::FamilyFacts* family;
  RigInput picture;  // progressive, shown as the board sent it at its own size in YUY2 at 60 fps
  // That picture as the family's fill writes it (tight YUY2 rows), from the board's frame.
  std::vector<uint8_t> (*fill)(const video_test::FramePipeline& pipeline, const uint8_t* board);
  std::vector<FormatRow> scaled;  // other formats at 60 fps, one per kind of output
  RigInput fields;                // interlaced, and the frame the channel item reports for it
  ULONG fieldsFrameWidth, fieldsFrameHeight;
  LONG smallWidth = 640, smallHeight = 480;  // a YUY2 size at 60 fps with small frames, which inputs take too
  // Brightness, contrast, hue, saturation and sharpness as a channel starts.
  std::array<LONG, 5> pictureDefaults = {128, 128, 128, 128, 0};
  // The frame interval of the ranges `picture` and `scaled` take (100 ns units).
  LONGLONG interval = k60Fps;

  DWORD SmallBytes() const { return static_cast<DWORD>(2 * smallWidth * smallHeight); }
};

std::vector<uint8_t> AsSent(const video_test::FramePipeline& p, const uint8_t* board) {
  return std::vector<uint8_t>(board, board + p.OutputBytes());
}

const FamilyStreams kFamilyStreams[] = {
    {&test_boards::kFamily1, RigInput{true, 1920, 1080, false}, AsSent,
     {{"NV12 1280x720", kNv12, 12, 1280, 720, 1280 * 720 * 3 / 2},
      {"RGB32 640x480", kRgb, 32, 640, 480, 640 * 480 * 4},
      {"RGB24 1920x1080", kRgb, 24, 1920, 1080, 1920 * 1080 * 3}},
     RigInput{true, 1920, 540, true}, 1920, 1080},
    {&test_boards::kFamily2, RigInput{true, 1920, 1080, false}, AsSent,
     {{"NV12 1280x720", kNv12, 12, 1280, 720, 1280 * 720 * 3 / 2},
      {"RGB32 640x480", kRgb, 32, 640, 480, 640 * 480 * 4},
      {"RGB24 1920x1080", kRgb, 24, 1920, 1080, 1920 * 1080 * 3}},
     RigInput{true, 1920, 540, true}, 1920, 1080},
    // Families 4 and 7 copy a part while the board may write the next frame into the same area: at 10 pictures a
    // second a copy held off on a loaded machine still ends before the board comes back to it.
    {&test_boards::kFamily4, RigInput{true, 1920, 1080, false, 10}, AsSent,
     {{"NV12 1280x720", kNv12, 12, 1280, 720, 1280 * 720 * 3 / 2},
      {"RGB32 640x480", kRgb, 32, 640, 480, 640 * 480 * 4},
      {"RGB24 1920x1080", kRgb, 24, 1920, 1080, 1920 * 1080 * 3}},
     RigInput{true, 1920, 540, true}, 1920, 1080},
    // Family 5's delivery joins part A of one frame to part B of the next when its copy of a part runs late: its
    // input runs at 10 pictures a second, so that the copies keep up on a loaded machine.
    {&test_boards::kFamily5, RigInput{true, 1920, 1080, false, 10}, AsSent,
     {{"NV12 1280x720", kNv12, 12, 1280, 720, 1280 * 720 * 3 / 2},
      {"RGB32 640x480", kRgb, 32, 640, 480, 640 * 480 * 4},
      {"RGB24 1920x1080", kRgb, 24, 1920, 1080, 1920 * 1080 * 3}},
     RigInput{true, 1920, 540, true}, 1920, 1080},
    // Family 6's pipeline passes a progressive YUY2 frame at its own size through unchanged.
    {&test_boards::kFamily6, RigInput{true, 1920, 1080, false}, AsSent,
     {{"NV12 1280x720", kNv12, 12, 1280, 720, 1280 * 720 * 3 / 2},
      {"RGB32 640x480", kRgb, 32, 640, 480, 640 * 480 * 4},
      {"RGB24 1920x1080", kRgb, 24, 1920, 1080, 1920 * 1080 * 3}},
     RigInput{true, 1920, 540, true}, 1920, 1080},
    // A progressive frame's last row is black.
    {&test_boards::kFamily3, RigInput{true, 720, 480, false}, video_test::ExpectedFamily3Picture,
     {{"NV12 640x480", kNv12, 12, 640, 480, 640 * 480 * 3 / 2},
      {"RGB32 640x480", kRgb, 32, 640, 480, 640 * 480 * 4},
      {"RGB24 720x480", kRgb, 24, 720, 480, 720 * 480 * 3}},
     RigInput{true, 720, 288, true}, 720, 576},
    // Family 7 has YUY2 only, at three sizes, each other size by a fixed conversion; it shows interlaced inputs as
    // message frames, though the channel item reports their frame.
    {&test_boards::kFamily7, RigInput{true, 1920, 1080, false, 10}, AsSent,
     {{"YUY2 1280x720", kYuy2, 16, 1280, 720, 1280 * 720 * 2}, {"YUY2 800x600", kYuy2, 16, 800, 600, 800 * 600 * 2}},
     RigInput{true, 1920, 540, true}, 1920, 1080, 800, 600, {136, 136, 0, 132, 0}},
    // Family 8 offers 1920x1080 at 30 and 25 only, and adjusts every frame in software to the controls it starts
    // with: as family 2 does a progressive picture at its own size. Its input runs at 10 pictures a second, as
    // families 4 and 5 do, since its delivery copies the parts while the board writes on.
    {&test_boards::kFamily8, RigInput{true, 1920, 1080, false, 10}, video_test::ExpectedFamily2Picture,
     {{"NV12 1920x1080", kNv12, 12, 1920, 1080, 1920 * 1080 * 3 / 2},
      {"RGB32 1280x720", kRgb, 32, 1280, 720, 1280 * 720 * 4},
      {"YUY2 720x480", kYuy2, 16, 720, 480, 720 * 480 * 2}},
     RigInput{true, 1920, 540, true}, 1920, 1080, 640, 480, {136, 136, 0, 132, 0}, 333333},
    // Family 9 takes family 8's fill and its starting controls, and offers RGB24 in place of RGB32.
    {&test_boards::kFamily9, RigInput{true, 1920, 1080, false, 10}, video_test::ExpectedFamily2Picture,
     {{"NV12 1280x720", kNv12, 12, 1280, 720, 1280 * 720 * 3 / 2},
      {"RGB24 640x480", kRgb, 24, 640, 480, 640 * 480 * 3},
      {"YUY2 800x600", kYuy2, 16, 800, 600, 800 * 600 * 2}},
     RigInput{true, 1920, 540, true}, 1920, 1080, 640, 480, {136, 136, 0, 132, 0}},
};

const FamilyStreams& StreamsOf(const test_boards::FamilyFacts* family) {
  for (const FamilyStreams& streams : kFamilyStreams)
    if (streams.family == family) return streams;
  ADD_FAILURE() << "no stream cases for the row's family";
  return kFamilyStreams[0];
}

// The first capture range of this compression, bit count, size and frame interval, as the filter lists it.
std::optional<size_t> RangeIndex(HANDLE filter, ULONG compression, USHORT bitCount, LONG width, LONG height,
                                 LONGLONG interval) {
  const std::vector<KS_DATARANGE_VIDEO> ranges = video_test::Ranges(filter, kCapturePin);
  for (size_t i = 0; i < ranges.size(); ++i) {
    const KS_VIDEOINFOHEADER& info = ranges[i].VideoInfoHeader;
    if (info.bmiHeader.biCompression == compression && info.bmiHeader.biBitCount == bitCount &&
        info.bmiHeader.biWidth == width && info.bmiHeader.biHeight == height && info.AvgTimePerFrame == interval)
      return i;
  }
  return std::nullopt;
}

// The frame the family's fill makes of the board's picture `frame` of input 1.
std::vector<uint8_t> FilledPicture(const FamilyStreams& streams, sim::pattern::PatternRenderer& renderer,
                                   uint32_t frame) {
  const RigInput& in = streams.picture;
  const std::array<LONG, 5>& controls = streams.pictureDefaults;  // by property id
  const video_test::PictureControls picture{static_cast<uint8_t>(controls[KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS]),
                                            static_cast<uint8_t>(controls[KSPROPERTY_VIDEOPROCAMP_CONTRAST]),
                                            static_cast<uint8_t>(controls[KSPROPERTY_VIDEOPROCAMP_SATURATION])};
  const video_test::FramePipeline pipeline{in.width, in.height, false, video_test::OutputKind::kYuy2,
                                           static_cast<int32_t>(in.width), static_cast<int32_t>(in.height), false,
                                           picture};
  return streams.fill(pipeline, renderer.Render(frame));
}

// Reads YUY2 frames of the family's picture from `pin` until one is not a picture the board sent (the input lost
// its signal meanwhile).
bool ReadUntilMessageFrame(HANDLE pin, ks_app::Frame& frame, sim::pattern::PatternRenderer& renderer,
                           const FamilyStreams& streams) {
  const uint32_t width = streams.picture.width, height = streams.picture.height;
  for (int i = 0; i < 600; ++i) {  // ten seconds of frames at 60 a second: generous for the driver to notice
    DWORD used = 0;
    if (!ReadFrame(pin, frame, &used)) return false;
    const std::optional<sim::pattern::Stamp> stamp = sim::pattern::DecodeStamp(frame.Data(), width, height, 2 * width);
    if (!stamp || std::memcmp(frame.Data(), FilledPicture(streams, renderer, stamp->frame).data(),
                              2 * width * height) != 0)
      return true;
  }
  return false;
}

TEST_P(CaptureStream, PicturesEqualTheFramesTheBoardSentAndMessageFramesReplaceAMissingSignal) {
  const FamilyStreams& streams = StreamsOf(GetParam().family);
  const uint32_t width = streams.picture.width, height = streams.picture.height;
  const uint32_t bytes = 2 * width * height;
  const bool secondInput = GetParam().videoInputs >= 2;
  std::vector<RigInput> inputs = {streams.picture};
  if (secondInput) inputs.push_back(RigInput{false, width, height, false});
  CaptureRig rig({RigBoard{GetParam().id, 0, inputs}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  rig.SetSettings(0, test_boards::PacedByFrames(*GetParam().family));
  HANDLE filter1 = OpenVideoFilter(L"hdvideo1");
  std::optional<size_t> full = RangeIndex(filter1, kYuy2, 16, width, height, streams.interval);
  ASSERT_TRUE(full.has_value());
  HANDLE picture = RunPin(filter1, kCapturePin, *full);
  ASSERT_NE(picture, nullptr);
  // With two inputs, the second streams message frames while the first streams pictures.
  HANDLE filter2 = secondInput ? OpenVideoFilter(L"hdvideo2") : INVALID_HANDLE_VALUE;
  HANDLE message = secondInput ? RunPin(filter2, kCapturePin, *full) : nullptr;
  if (secondInput) ASSERT_NE(message, nullptr);

  sim::pattern::PatternRenderer renderer;
  renderer.Configure(0, sim::pattern::Layout::kYuy2, width, height, bytes);
  std::optional<uint32_t> previous;
  for (int i = 0; i < 5; ++i) {
    ks_app::Frame frame(bytes);
    DWORD used = 0;
    ASSERT_TRUE(ReadFrame(picture, frame, &used));
    ASSERT_EQ(frame.Header().DataUsed, bytes);
    std::optional<sim::pattern::Stamp> stamp = sim::pattern::DecodeStamp(frame.Data(), width, height, 2 * width);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->channel, 0u);
    EXPECT_EQ(std::memcmp(frame.Data(), FilledPicture(streams, renderer, stamp->frame).data(), bytes), 0)
        << "frame " << stamp->frame;
    if (previous) EXPECT_GT(stamp->frame, *previous);
    previous = stamp->frame;
    EXPECT_EQ(frame.Info().ExtendedHeaderSize, sizeof(KS_FRAME_INFO));
  }

  ks_app::Frame frame(bytes);
  if (secondInput) {
    DWORD used = 0;
    ASSERT_TRUE(ReadFrame(message, frame, &used));
  } else {
    rig.SetInput(0, 0, RigInput{false, width, height, false});
    ASSERT_TRUE(ReadUntilMessageFrame(picture, frame, renderer, streams));
  }
  ASSERT_EQ(frame.Header().DataUsed, bytes);
  if (GetParam().family->messageOverColourBars) {
    EXPECT_TRUE(video_test::TopRowShowsColourBars(frame.Data(), width)) << "colour bars behind the text";
  } else {
    size_t bright = 0;
    for (size_t i = 0; i < bytes; i += 2) bright += frame.Data()[i] > 128 ? 1 : 0;
    EXPECT_GT(bright, 100u) << "the message text";
    EXPECT_LT(bright, bytes / 2 / 10) << "a black frame behind the text";
  }
  StopPin(picture);
  CloseHandle(filter1);
  if (secondInput) {
    StopPin(message);
    CloseHandle(filter2);
  }
}

TEST_P(CaptureStream, ScaledAndConvertedFormatsDeliverWholeFrames) {
  // From the board's default input.
  const test_boards::InputPicture& input = GetParam().family->defaultInput;
  CaptureRig rig({RigBoard{GetParam().id, 0, {}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  const FamilyStreams& streams = StreamsOf(GetParam().family);
  std::vector<FormatRow> rows = {{"YUY2 at the input's size", kYuy2, 16, static_cast<LONG>(input.width),
                                  static_cast<LONG>(input.height), input.width * input.height * 2}};
  for (const FormatRow& row : streams.scaled) rows.push_back(row);
  for (const FormatRow& row : rows) {
    SCOPED_TRACE(row.name);
    HANDLE filter = OpenVideoFilter(L"hdvideo1");
    std::optional<size_t> index =
        RangeIndex(filter, row.compression, row.bitCount, row.width, row.height, streams.interval);
    ASSERT_TRUE(index.has_value());
    HANDLE pin = RunPin(filter, kCapturePin, *index);
    ASSERT_NE(pin, nullptr);
    ks_app::Frame frame(row.bytes);
    DWORD used = 0;
    ASSERT_TRUE(ReadFrame(pin, frame, &used));
    EXPECT_EQ(frame.Header().DataUsed, row.bytes);
    StopPin(pin);
    CloseHandle(filter);
  }
}

// A preview frame on a clock carries no time, except on the families whose pins both stamp theirs.
TEST_P(CaptureStream, ThePreviewPinCarriesTimeOnlyWhereItsFamilyStampsIt) {
  if (GetParam().family->videoPins < 2) GTEST_SKIP() << "the family's video filters have no preview pin";
  CaptureRig rig({RigBoard{GetParam().id, 0, {}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  HANDLE filter = OpenVideoFilter(L"hdvideo1");
  std::optional<size_t> small = RangeIndex(filter, kYuy2, 16, 640, 480, k60Fps);
  ASSERT_TRUE(small.has_value());
  HANDLE preview = CreateStoppedPin(filter, kPreviewPin, RangeAt(filter, *small));
  ASSERT_NE(preview, nullptr);
  HANDLE clock = ks_app::UseFilterClock(filter, preview);
  ASSERT_NE(clock, nullptr);
  for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) ASSERT_TRUE(ks_app::SetState(preview, state));
  ks_app::Frame frame(640 * 480 * 2);
  DWORD used = 0;
  ASSERT_TRUE(ReadFrame(preview, frame, &used));
  const ULONG timeFlags = KSSTREAM_HEADER_OPTIONSF_TIMEVALID | KSSTREAM_HEADER_OPTIONSF_DURATIONVALID;
  if (GetParam().family->previewPinTimed) {
    EXPECT_EQ(frame.Header().OptionsFlags & timeFlags, timeFlags);
    EXPECT_EQ(frame.Header().Duration, 166666);
  } else {
    EXPECT_EQ(frame.Header().OptionsFlags & timeFlags, 0u);
    EXPECT_EQ(frame.Header().PresentationTime.Time, 0);
    EXPECT_EQ(frame.Header().Duration, 0);
  }
  EXPECT_EQ(frame.Info().ExtendedHeaderSize, sizeof(KS_FRAME_INFO));
  StopPin(preview);
  CloseHandle(clock);
  CloseHandle(filter);
}

TEST_P(CaptureStream, TheCapturePinStampsRisingTimesFromItsClock) {
  CaptureRig rig({RigBoard{GetParam().id, 0, {}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  const FamilyStreams& streams = StreamsOf(GetParam().family);
  HANDLE filter = OpenVideoFilter(L"hdvideo1");
  std::optional<size_t> small = RangeIndex(filter, kYuy2, 16, streams.smallWidth, streams.smallHeight, k60Fps);
  ASSERT_TRUE(small.has_value());
  HANDLE pin = CreateStoppedPin(filter, kCapturePin, RangeAt(filter, *small));
  ASSERT_NE(pin, nullptr);
  HANDLE clock = ks_app::UseFilterClock(filter, pin);
  ASSERT_NE(clock, nullptr);
  for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) ASSERT_TRUE(ks_app::SetState(pin, state));
  LONGLONG previous = -1;
  for (int i = 0; i < 4; ++i) {
    ks_app::Frame frame(streams.SmallBytes());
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
  const FamilyStreams& streams = StreamsOf(GetParam().family);
  const auto width = static_cast<uint32_t>(streams.smallWidth), height = static_cast<uint32_t>(streams.smallHeight);
  CaptureRig rig({RigBoard{GetParam().id, 0, {RigInput{true, width, height, false, 15}}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  rig.SetSettings(0, 1);
  HANDLE filter = OpenVideoFilter(L"hdvideo1");
  std::optional<size_t> small = RangeIndex(filter, kYuy2, 16, streams.smallWidth, streams.smallHeight, k60Fps);
  ASSERT_TRUE(small.has_value());
  HANDLE pin = RunPin(filter, kCapturePin, *small);
  ASSERT_NE(pin, nullptr);
  std::vector<uint32_t> stamps;
  for (int i = 0; i < 24; ++i) {
    ks_app::Frame frame(streams.SmallBytes());
    DWORD used = 0;
    ASSERT_TRUE(ReadFrame(pin, frame, &used));
    std::optional<sim::pattern::Stamp> stamp = sim::pattern::DecodeStamp(frame.Data(), width, height, 2 * width);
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
  const bool secondInput = GetParam().videoInputs >= 2;
  CaptureRig rig({RigBoard{GetParam().id, 0, {}}});
  HANDLE filter1 = OpenVideoFilter(L"hdvideo1");
  const std::array<LONG, 5>& defaults = StreamsOf(GetParam().family).pictureDefaults;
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
  if (secondInput) {
    HANDLE filter2 = OpenVideoFilter(L"hdvideo2");
    ASSERT_TRUE(ProcAmp(filter2, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, KSPROPERTY_TYPE_GET, &got));
    EXPECT_EQ(got.Value, defaults[KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS]) << "the other channel keeps its own value";
    CloseHandle(filter2);
  }
  // A filter opened anew reads the value the channel stored.
  HANDLE again = OpenVideoFilter(L"hdvideo1");
  ASSERT_TRUE(ProcAmp(again, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, KSPROPERTY_TYPE_GET, &got));
  EXPECT_EQ(got.Value, 300);
  CloseHandle(again);
  EXPECT_FALSE(ProcAmp(filter1, KSPROPERTY_VIDEOPROCAMP_GAMMA, KSPROPERTY_TYPE_GET, &got));
  CloseHandle(filter1);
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
  const FamilyStreams& streams = StreamsOf(GetParam().family);
  const bool secondInput = GetParam().videoInputs >= 2;
  std::vector<RigInput> inputs = {streams.fields};
  if (secondInput) inputs.push_back(RigInput{false, 1280, 720, false});
  CaptureRig rig({RigBoard{GetParam().id, 0, inputs}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  HANDLE filter1 = OpenVideoFilter(L"hdvideo1");
  ChannelInfo info{};
  DWORD returned = 0;
  ASSERT_TRUE(GetChannelInfo(filter1, 0, &info, sizeof info, &returned));
  EXPECT_EQ(returned, 16u);
  EXPECT_EQ(info.channel, 1u);
  EXPECT_EQ(info.width, streams.fieldsFrameWidth);
  EXPECT_EQ(info.height, streams.fieldsFrameHeight) << "an interlaced field height is doubled";
  EXPECT_EQ(info.mft, 0u);
  if (secondInput) {
    HANDLE filter2 = OpenVideoFilter(L"hdvideo2");
    ASSERT_TRUE(GetChannelInfo(filter2, 0, &info, sizeof info, &returned));
    EXPECT_EQ(info.channel, 2u);
    EXPECT_EQ(info.width, 0u) << "no signal";
    EXPECT_EQ(info.height, 0u);
    CloseHandle(filter2);
  }

  EXPECT_FALSE(GetChannelInfo(filter1, 1, &info, sizeof info, &returned)) << "item 1 is not served";
  const test_boards::FamilyFacts& family = *GetParam().family;
  ULONG defaults = 0;
  EXPECT_EQ(GetChannelInfo(filter1, 2, &defaults, sizeof defaults, &returned) != FALSE, family.defaultsItem)
      << "item 2 only where the family serves it";
  if (family.defaultsItem) {
    EXPECT_EQ(returned, sizeof(ULONG));
    EXPECT_EQ(defaults, family.defaultSettings);
  }
  EXPECT_FALSE(GetChannelInfo(filter1, 0, &info, 8, &returned)) << "an answer buffer too small";
  CloseHandle(filter1);
}

// Family 4's NV12 scaler takes no odd size: a 1365x768 input (the family takes it) gives the NV12 pin message frames
// while the channel's YUY2 pin, whose general scaler takes the size, gets pictures. Each entry the NV12 pin refuses
// must leave the ring: kept full, the refused entries would fill it, every later frame would overrun and the YUY2 pin
// would starve. More rounds than the ring has entries per client.
TEST(Family4Stream, AnInputTheNv12PinCannotScaleLeavesTheOtherPinOfTheChannelStreaming) {
  const RigInput odd{true, 1365, 768, false};
  CaptureRig rig({RigBoard{test_boards::kF4.id, 0, {odd}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  rig.SetSettings(0, test_boards::PacedByFrames(test_boards::kFamily4));
  HANDLE filter = OpenVideoFilter(L"hdvideo1");
  const std::optional<size_t> nv12 = RangeIndex(filter, kNv12, 12, 1280, 720, k60Fps);
  const std::optional<size_t> yuy2 = RangeIndex(filter, kYuy2, 16, 1280, 720, k60Fps);
  ASSERT_TRUE(nv12.has_value() && yuy2.has_value());
  HANDLE capture = RunPin(filter, kCapturePin, *nv12);
  HANDLE preview = RunPin(filter, kPreviewPin, *yuy2);
  ASSERT_NE(capture, nullptr);
  ASSERT_NE(preview, nullptr);
  using video_test::OutputKind;
  const video_test::FramePipeline yuy2Output{odd.width, odd.height, false, OutputKind::kYuy2, 1280, 720, false, {}};
  constexpr size_t kLuma = 1280 * 720;
  std::optional<uint32_t> previous;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ks_app::Frame message(kLuma * 3 / 2);
    DWORD used = 0;
    ASSERT_TRUE(ReadFrame(capture, message, &used));
    size_t bright = 0;
    for (size_t i = 0; i < kLuma; ++i) bright += message.Data()[i] > 128 ? 1 : 0;
    EXPECT_GT(bright, 100u) << "the NV12 pin got no message text";
    EXPECT_LT(bright, kLuma / 10) << "the NV12 pin got no message frame";
    ks_app::Frame picture(yuy2Output.OutputBytes());
    ASSERT_TRUE(ReadFrame(preview, picture, &used));
    const std::optional<sim::pattern::Stamp> stamp = video_test::ReadOutputStamp(yuy2Output, picture.Data());
    ASSERT_TRUE(stamp.has_value()) << "the YUY2 pin got no picture";
    if (previous) EXPECT_GT(stamp->frame, *previous) << "the YUY2 pin got no new picture";
    previous = stamp->frame;
  }
  StopPin(capture);
  StopPin(preview);
  CloseHandle(filter);
}

INSTANTIATE_TEST_SUITE_P(Boards, CaptureStream, ::testing::ValuesIn(test_boards::kEveryBoard), test_boards::RowName{});
INSTANTIATE_TEST_SUITE_P(Boards, FilterProperties, ::testing::ValuesIn(test_boards::kEveryBoard), test_boards::RowName{});

}  // namespace
