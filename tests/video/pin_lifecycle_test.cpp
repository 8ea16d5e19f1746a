// A video pin over its life as an application drives it, on one board of each family: stopped and started again at
// a fixed rate, held up by a processing pass that outlives its Stop, given new formats, and capturing while its input
// changes size.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/pool.h"
#include "sim/pattern/test_picture.h"
#include "tests/support/board_rows.h"
#include "tests/support/capture_rig.h"
#include "tests/support/wait_until.h"
#include "tests/user/ks_app.h"
#include "tests/video/expected_output.h"
#include "tests/video/video_app.h"

namespace {

using test_rig::CaptureRig;
using test_rig::RigBoard;
using test_rig::RigInput;
using video_test::kCapturePin;
using video_test::OpenVideoFilter;
using video_test::ReadFrame;


// For each family: the YUY2 size its pins are run at, one larger that its pins offer in YUY2 and its boards take as
// an input, what the family's fill makes of a board frame, and whether it makes pictures of interlaced fields (family
// 7 shows message frames for them). The run size is 640 x 480 where the family offers it (at 60 in every such list).
struct FamilySizes {
  const test_boards::FamilyFacts* family;
  LONG width, height;
  LONG largerWidth, largerHeight;
  std::vector<uint8_t> (*expected)(const video_test::FramePipeline& pipeline, unsigned channel, uint32_t frame);
  bool picturesOfFields = true;
  video_test::PictureControls picture{};  // as a channel starts

  DWORD Bytes() const { return static_cast<DWORD>(width * height * 2); }
  RigInput Input(uint32_t rate = test_rig::kDefaultInputRate) const {
    return RigInput{true, static_cast<uint32_t>(width), static_cast<uint32_t>(height), false, rate};
  }
  // The capture range of the run size.
  size_t Range(HANDLE filter) const {
    const std::optional<size_t> index = video_test::FindRange(filter, 0x32595559, 16, width, height);
    EXPECT_TRUE(index.has_value()) << "the filter lists no YUY2 " << width << "x" << height << " range";
    return index.value_or(0);
  }
  bool IsBoardPicture(const uint8_t* yuy2) const {
    return sim::pattern::DecodeStamp(yuy2, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                     static_cast<uint32_t>(2 * width))
        .has_value();
  }
};

const FamilySizes kFamilySizes[] = {
    {&test_boards::kFamily1, 640, 480, 800, 600, video_test::ExpectedOutput},
    {&test_boards::kFamily2, 640, 480, 800, 600, video_test::ExpectedOutput},
    {&test_boards::kFamily3, 640, 480, 720, 576, video_test::ExpectedFamily3Output},
    {&test_boards::kFamily4, 640, 480, 800, 600, video_test::ExpectedFamily2Output},
    {&test_boards::kFamily5, 640, 480, 800, 600, video_test::ExpectedOutput},
    {&test_boards::kFamily6, 640, 480, 800, 600, video_test::ExpectedFamily6Output},
    {&test_boards::kFamily7, 1280, 720, 1920, 1080, video_test::ExpectedFamily7Output, false},
    {&test_boards::kFamily8, 640, 480, 800, 600, video_test::ExpectedFamily8Output, true, {136, 136, 132}},
    {&test_boards::kFamily9, 640, 480, 800, 600, video_test::ExpectedFamily8Output, true, {136, 136, 132}},
};

const FamilySizes& SizesOf(const test_boards::FamilyFacts* family) {
  for (const FamilySizes& sizes : kFamilySizes)
    if (sizes.family == family) return sizes;
  ADD_FAILURE() << "no sizes for the row's family";
  return kFamilySizes[0];
}

// Seconds each: on one row per family.
class PinLifecycle : public ::testing::TestWithParam<test_boards::BoardRow> {
 protected:
  const FamilySizes& sizes = SizesOf(GetParam().family);
};

bool SetStates(HANDLE pin, std::initializer_list<KSSTATE> states) {
  for (KSSTATE state : states)
    if (!ks_app::SetState(pin, state)) return false;
  return true;
}

// A family-4 pin at a fixed frame rate whose board never sends a frame's first part (each second part comes alone and
// is refused) has no frame to send again: no read completes, neither a picture nor the bytes of a buffer no frame was
// joined into. Once the first parts come, the pending read gets a picture of the board.
TEST(Family4FixedRate, APinThatNeverGotAFrameSendsNothingAgain) {
  const FamilySizes& sizes = SizesOf(&test_boards::kFamily4);
  CaptureRig rig({RigBoard{test_boards::kF4.id, 0, {sizes.Input()}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  rig.SetSettings(0, 1);  // fixed frame rate
  rig.DropFirstParts(0, 0, UINT32_MAX);
  HANDLE filter = OpenVideoFilter(L"hdvideo1");
  HANDLE pin = video_test::RunPin(filter, kCapturePin, sizes.Range(filter));
  ASSERT_NE(pin, nullptr);
  ks_app::Frame frame(sizes.Bytes());
  ASSERT_TRUE(frame.Read(pin) || GetLastError() == ERROR_IO_PENDING);
  // A second of the pin's 60 passes and the board's second parts.
  EXPECT_EQ(WaitForSingleObject(frame.Overlapped().hEvent, 1000), static_cast<DWORD>(WAIT_TIMEOUT))
      << "a read completed with no frame joined";
  rig.DropFirstParts(0, 0, 0);
  ASSERT_EQ(WaitForSingleObject(frame.Overlapped().hEvent, 30000), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD used = 0;
  ASSERT_TRUE(frame.Wait(pin, &used));
  EXPECT_EQ(frame.Header().DataUsed, sizes.Bytes());
  EXPECT_TRUE(sizes.IsBoardPicture(frame.Data())) << "no picture of the board";
  video_test::StopPin(pin);
  CloseHandle(filter);
}

TEST_P(PinLifecycle, AFixedRatePinStartedAgainFromStopSendsOnlyFramesTheBoardSent) {
  // Two pictures a second against a pin paced at 60: after the restart the pin is due many times before its new
  // slot receives a frame, and must not repeat one from before the STOP (those buffers are gone).
  CaptureRig rig({RigBoard{GetParam().id, 0, {sizes.Input(2)}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  rig.SetSettings(0, 1);  // fixed frame rate
  HANDLE filter = OpenVideoFilter(L"hdvideo1");
  HANDLE pin = video_test::RunPin(filter, kCapturePin, sizes.Range(filter));
  ASSERT_NE(pin, nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first run" : "after STOP, ACQUIRE, PAUSE, RUN");
    for (int i = 0; i < 6; ++i) {
      ks_app::Frame frame(sizes.Bytes());
      DWORD used = 0;
      ASSERT_TRUE(ReadFrame(pin, frame, &used));
      ASSERT_EQ(frame.Header().DataUsed, sizes.Bytes());
      const auto poison = static_cast<size_t>(std::count(frame.Data(), frame.Data() + sizes.Bytes(), platform::kPoolPoison));
      EXPECT_LT(poison, sizes.Bytes() / 2) << "frame " << i << " is fresh pool";
      EXPECT_TRUE(sizes.IsBoardPicture(frame.Data()))
          << "frame " << i << " is not a picture the board sent";
    }
    ASSERT_TRUE(SetStates(pin, {KSSTATE_PAUSE, KSSTATE_ACQUIRE, KSSTATE_STOP, KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}));
  }
  video_test::StopPin(pin);
  CloseHandle(filter);
}

TEST_P(PinLifecycle, AFrameThatLandedBeforeTheFirstReadReachesItWithoutALaterFrame) {
  // Paced by frames: a frame lands in the running pin's slot while the application has no read queued, and the
  // board sends no frame after it. The first read must still get that frame; a frame-ready signal that found no
  // read is not repeated.
  CaptureRig rig({RigBoard{GetParam().id, 0, {sizes.Input(2)}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  rig.SetSettings(0, test_boards::PacedByFrames(*GetParam().family));
  HANDLE filter = OpenVideoFilter(L"hdvideo1");
  HANDLE pin = video_test::RunPin(filter, kCapturePin, sizes.Range(filter));
  ASSERT_NE(pin, nullptr);
  ASSERT_TRUE(test_support::WaitUntil([&] { return rig.HeldFrames(0, 0) > 0; }));
  rig.SilenceFrames(0, 0);
  ks_app::Frame frame(sizes.Bytes());
  DWORD used = 0;
  ASSERT_TRUE(ReadFrame(pin, frame, &used));
  EXPECT_TRUE(sizes.IsBoardPicture(frame.Data()))
      << "the frame read is not the picture the board sent";
  video_test::StopPin(pin);
  CloseHandle(filter);
}

struct DrainTimeoutCase {
  const char* name;
  bool acquiredAgain;  // before the close, the pin runs once more on what its Stop kept
};

TEST_P(PinLifecycle, WhatAStopKeptForAPassThatDidNotLeaveIsFreedByTheNextAcquireOrTheClose) {
  if (!GetParam().family->stopOutwaitsAPass) GTEST_SKIP() << "the family's stop waits for the pass";
  const DrainTimeoutCase cases[] = {{"closed after the time-out", false}, {"run again, then closed", true}};
  for (const DrainTimeoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureRig rig({RigBoard{GetParam().id, 0, {sizes.Input()}}});
    ASSERT_TRUE(rig.WaitForStableInput(0, 0));
    HANDLE filter = OpenVideoFilter(L"hdvideo1");
    const size_t poolBefore = rig.PoolBlocks();
    HANDLE pin = video_test::RunPin(filter, kCapturePin, sizes.Range(filter));
    ASSERT_NE(pin, nullptr);
    ks_app::Frame frame(sizes.Bytes());
    DWORD used = 0;
    ASSERT_TRUE(ReadFrame(pin, frame, &used));

    rig.HoldProcessingPass(0, 0, true);
    ASSERT_TRUE(SetStates(pin, {KSSTATE_PAUSE, KSSTATE_ACQUIRE, KSSTATE_STOP}));
    EXPECT_EQ(rig.AllocatedSlots(0, 0), 1u) << "the drain timed out: the slot stays with the pin";
    rig.HoldProcessingPass(0, 0, false);

    if (c.acquiredAgain) {
      ASSERT_TRUE(SetStates(pin, {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}));
      EXPECT_EQ(rig.AllocatedSlots(0, 0), 1u) << "the kept slot is used again";
      ASSERT_TRUE(ReadFrame(pin, frame, &used));
      EXPECT_EQ(frame.Header().DataUsed, sizes.Bytes());
      ASSERT_TRUE(SetStates(pin, {KSSTATE_PAUSE, KSSTATE_ACQUIRE, KSSTATE_STOP}));
    }
    CloseHandle(pin);
    EXPECT_EQ(rig.AllocatedSlots(0, 0), 0u) << "no slot stays owned by nobody";
    EXPECT_FALSE(rig.ChannelRunning(0, 0));
    EXPECT_EQ(rig.PoolBlocks(), poolBefore) << "the pin left pool behind";
    CloseHandle(filter);
  }
}

// A pin running at its family's run size and the board frame its last picture showed.
struct PinReader {
  const char* name;
  const FamilySizes& sizes;
  HANDLE pin;
  std::optional<uint32_t> last;
};

// What is wrong with a completed read of `reader`'s pin: "" when it is a whole picture of the board with a stamp
// above the pin's one before.
std::string CheckNewPicture(PinReader& reader, ks_app::Frame& frame, const std::string& where) {
  const FamilySizes& sizes = reader.sizes;
  if (frame.Header().DataUsed != sizes.Bytes())
    return where + " has " + std::to_string(frame.Header().DataUsed) + " bytes";
  const std::optional<sim::pattern::Stamp> stamp = sim::pattern::DecodeStamp(
      frame.Data(), static_cast<uint32_t>(sizes.width), static_cast<uint32_t>(sizes.height),
      static_cast<uint32_t>(2 * sizes.width));
  if (!stamp.has_value()) return where + " is no picture of the board";
  if (reader.last.has_value() && stamp->frame <= *reader.last)
    return where + " shows board frame " + std::to_string(stamp->frame) + " after " + std::to_string(*reader.last);
  reader.last = stamp->frame;
  return "";
}

// `rounds` rounds of one read from each pin, every pin's read queued before any is waited for: "" when each read is
// a new picture (CheckNewPicture), else what went wrong first. Reads taken one at a time could wait for ever: where a
// frame lands in two parts, a first part that finds one client's next buffer still full drops that frame for every
// client of the channel, so a pin whose buffers are empty (just run again) gets no picture while the other pin, with
// no read queued, keeps its buffers full.
std::string ReadNewPicturesTogether(std::initializer_list<PinReader*> readers, int rounds) {
  struct QueuedRead {
    PinReader* reader;
    std::unique_ptr<ks_app::Frame> frame;
    bool queued;
  };
  for (int round = 0; round < rounds; ++round) {
    std::vector<QueuedRead> reads;
    for (PinReader* reader : readers) {
      auto frame = std::make_unique<ks_app::Frame>(reader->sizes.Bytes());
      const bool queued = frame->Read(reader->pin) || GetLastError() == ERROR_IO_PENDING;
      reads.push_back({reader, std::move(frame), queued});
    }
    std::string failure;
    for (QueuedRead& read : reads) {
      const std::string where = std::string(read.reader->name) + " read " + std::to_string(round);
      std::string wrong;
      DWORD used = 0;
      if (!read.queued) {
        wrong = where + " was refused";
      } else if (!video_test::AwaitFrame(read.reader->pin, *read.frame, &used)) {
        wrong = where + " did not complete";
      } else {
        wrong = CheckNewPicture(*read.reader, *read.frame, where);
      }
      if (failure.empty()) failure = wrong;
    }
    if (!failure.empty()) return failure;
  }
  return "";
}

// Waits until the channel's held frames stop growing for four of its input's frame periods: the slot of its one pin
// is full, and the capture side drops frames until a read gives a buffer back.
bool AwaitFullSlot(const CaptureRig& rig) {
  unsigned held = 0;
  return test_support::WaitUntil(
      [&] {
        const unsigned now = rig.HeldFrames(0, 0);
        const bool settled = now > 0 && now == held;
        held = now;
        return settled;
      },
      std::chrono::seconds(60), std::chrono::milliseconds(4000 / test_rig::kDefaultInputRate));
}

// Paused from RUN and acquired, a pin keeps its slot, and frames go on landing in it; run again, it reads them in the
// order the board sent them. Each round pauses after another count of reads, so that the slot's write position stands
// at another buffer when the pin runs again.
TEST_P(PinLifecycle, APinRunAgainAfterAcquireReadsTheFramesItsSlotHeldInOrder) {
  CaptureRig rig({RigBoard{GetParam().id, 0, {sizes.Input()}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  rig.SetSettings(0, test_boards::PacedByFrames(*GetParam().family));
  HANDLE filter = OpenVideoFilter(L"hdvideo1");
  PinReader capture{"capture", sizes, video_test::RunPin(filter, kCapturePin, sizes.Range(filter)), std::nullopt};
  ASSERT_NE(capture.pin, nullptr);
  for (int round = 1; round <= 3 && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(ReadNewPicturesTogether({&capture}, round), "");
    ASSERT_TRUE(SetStates(capture.pin, {KSSTATE_PAUSE, KSSTATE_ACQUIRE, KSSTATE_PAUSE}));
    ASSERT_TRUE(AwaitFullSlot(rig));
    ASSERT_TRUE(SetStates(capture.pin, {KSSTATE_RUN}));
    EXPECT_EQ(ReadNewPicturesTogether({&capture}, 4), "") << "after the pin ran again";
  }
  video_test::StopPin(capture.pin);
  CloseHandle(filter);
}

// Both pins of one filter (on family 2, the steps its filter's drain event orders), or where a filter has one pin,
// the pins of two handles of it.
TEST_P(PinLifecycle, ARefusedFormatChangeOrAStopOfOnePinLeavesTheOtherPinStreaming) {
  CaptureRig rig({RigBoard{GetParam().id, 0, {sizes.Input()}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  rig.SetSettings(0, test_boards::PacedByFrames(*GetParam().family));
  HANDLE filter = OpenVideoFilter(L"hdvideo1");
  const size_t range = sizes.Range(filter);
  const video_test::SecondPin second(filter, L"hdvideo1", GetParam().family->videoPins);
  PinReader capture{"capture", sizes, video_test::RunPin(filter, kCapturePin, range), std::nullopt};
  PinReader preview{"preview", sizes, video_test::RunPin(second.Filter(), second.PinId(), range), std::nullopt};
  ASSERT_NE(capture.pin, nullptr);
  ASSERT_NE(preview.pin, nullptr);
  EXPECT_EQ(ReadNewPicturesTogether({&capture, &preview}, 2), "");

  // A format the pin cannot take, set while it runs: refused, and both pins go on as they were.
  std::vector<uint64_t> format = ks_app::Intersect(filter, kCapturePin, video_test::RangeAt(filter, range));
  auto* info = reinterpret_cast<KS_VIDEOINFOHEADER*>(reinterpret_cast<KSDATAFORMAT*>(format.data()) + 1);
  info->bmiHeader.biSizeImage -= 1;
  DWORD returned = 0;
  EXPECT_FALSE(ks_app::Property(capture.pin, KSPROPSETID_Connection, KSPROPERTY_CONNECTION_DATAFORMAT,
                                KSPROPERTY_TYPE_SET, format.data(), reinterpret_cast<KSDATAFORMAT*>(format.data())->FormatSize,
                                &returned));
  EXPECT_EQ(ReadNewPicturesTogether({&capture, &preview}, 3), "") << "after the refused change";

  // The capture pin stops; the preview pin keeps getting new pictures, and the capture pin streams again after.
  EXPECT_TRUE(SetStates(capture.pin, {KSSTATE_PAUSE, KSSTATE_ACQUIRE, KSSTATE_STOP}));
  EXPECT_EQ(ReadNewPicturesTogether({&preview}, 3), "") << "while the capture pin is stopped";
  EXPECT_TRUE(rig.ChannelRunning(0, 0));
  EXPECT_TRUE(SetStates(capture.pin, {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}));
  EXPECT_EQ(ReadNewPicturesTogether({&capture, &preview}, 3), "") << "after the capture pin ran again";
  video_test::StopPin(capture.pin);
  video_test::StopPin(preview.pin);
  CloseHandle(filter);
}

TEST_P(PinLifecycle, RepeatedFormatChangesKeepOneFormatCopyAndTheLastOneStreams) {
  CaptureRig rig({RigBoard{GetParam().id, 0, {sizes.Input()}}});
  ASSERT_TRUE(rig.WaitForStableInput(0, 0));
  HANDLE filter = OpenVideoFilter(L"hdvideo1");
  HANDLE pin = video_test::CreateStoppedPin(filter, kCapturePin, video_test::RangeAt(filter, sizes.Range(filter)));
  ASSERT_NE(pin, nullptr);
  const auto& formatCopyTag = GetParam().family->pinBufferTag;
  const size_t copies = rig.PoolBlocksTagged(formatCopyTag);
  const size_t pool = rig.PoolBlocks();
  // YUY2 at the larger size and the run size in turn, ending at the larger size.
  const DWORD largerBytes = static_cast<DWORD>(sizes.largerWidth * sizes.largerHeight * 2);
  const std::optional<size_t> larger =
      video_test::FindRange(filter, 0x32595559, 16, sizes.largerWidth, sizes.largerHeight);
  ASSERT_TRUE(larger.has_value());
  const size_t run = sizes.Range(filter);
  for (int change = 0; change < 7; ++change) {
    std::vector<uint64_t> format =
        ks_app::Intersect(filter, kCapturePin, video_test::RangeAt(filter, change % 2 == 0 ? *larger : run));
    DWORD returned = 0;
    ASSERT_TRUE(ks_app::Property(pin, KSPROPSETID_Connection, KSPROPERTY_CONNECTION_DATAFORMAT, KSPROPERTY_TYPE_SET,
                                 format.data(), reinterpret_cast<KSDATAFORMAT*>(format.data())->FormatSize, &returned))
        << "change " << change;
  }
  EXPECT_EQ(rig.PoolBlocksTagged(formatCopyTag), copies) << "a superseded format copy stayed in the pin's bag";
  EXPECT_EQ(rig.PoolBlocks(), pool);
  ASSERT_TRUE(SetStates(pin, {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}));
  ks_app::Frame frame(largerBytes);
  DWORD used = 0;
  ASSERT_TRUE(ReadFrame(pin, frame, &used));
  EXPECT_EQ(frame.Header().DataUsed, largerBytes);
  video_test::StopPin(pin);
  CloseHandle(filter);
}

// A message frame of a YUY2 output at the run size: grey text on black, so mostly black luma and no colour anywhere,
// or where the family draws them, text over colour bars.
bool IsMessageFrame(const FamilySizes& sizes, const uint8_t* yuy2) {
  if (sizes.family->messageOverColourBars) return video_test::TopRowShowsColourBars(yuy2, sizes.width);
  const size_t bytes = sizes.Bytes();
  size_t black = 0;
  for (size_t i = 0; i < bytes; i += 2) {
    if (yuy2[i + 1] != 128) return false;
    black += yuy2[i] == 16 ? 1 : 0;
  }
  return black > bytes / 2 * 9 / 10;
}

// Whether `output` is what the fill makes of some frame of this input: its stamp read where the pipeline puts it,
// and every byte as the library makes it.
bool IsPictureOf(const FamilySizes& sizes, const video_test::FramePipeline& pipeline, const uint8_t* output) {
  const std::optional<sim::pattern::Stamp> stamp = video_test::ReadOutputStamp(pipeline, output);
  if (!stamp.has_value() || stamp->channel != 0) return false;
  const std::vector<uint8_t> expected = sizes.expected(pipeline, 0, stamp->frame);
  return std::memcmp(output, expected.data(), expected.size()) == 0;
}

struct InputChangeCase {
  const char* name;
  RigInput from, to;
};

TEST_P(PinLifecycle, FramesAcrossAnInputSizeChangeArePicturesOfOneInputOrMessageFrames) {
  // A fixed-rate pin repeats its last frame while the input settles: that frame keeps its own geometry.
  constexpr uint32_t kRate = 10;
  const uint32_t largerWidth = static_cast<uint32_t>(sizes.largerWidth);
  const uint32_t largerHeight = static_cast<uint32_t>(sizes.largerHeight);
  const InputChangeCase cases[] = {
      {"larger", sizes.Input(kRate), RigInput{true, largerWidth, largerHeight, false, kRate}},
      {"smaller", RigInput{true, largerWidth, largerHeight, false, kRate}, sizes.Input(kRate)},
      {"from interlaced fields", RigInput{true, 720, 240, true, kRate}, sizes.Input(kRate)},
  };
  auto pipeline = [&](const RigInput& input) {
    return video_test::FramePipeline{input.width, input.height, input.interlaced, video_test::OutputKind::kYuy2,
                                     sizes.width, sizes.height, false, sizes.picture};
  };
  for (const InputChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureRig rig({RigBoard{GetParam().id, 0, {c.from}}});
    ASSERT_TRUE(rig.WaitForStableInput(0, 0));
    rig.SetSettings(0, 1);
    HANDLE filter = OpenVideoFilter(L"hdvideo1");
    HANDLE pin = video_test::RunPin(filter, kCapturePin, sizes.Range(filter));
    ASSERT_NE(pin, nullptr);
    int before = 0, after = 0;
    for (int i = 0; i < 600 && after < 6; ++i) {
      if (i == 6) rig.SetInput(0, 0, c.to);
      ks_app::Frame frame(sizes.Bytes());
      DWORD used = 0;
      ASSERT_TRUE(ReadFrame(pin, frame, &used));
      ASSERT_EQ(frame.Header().DataUsed, sizes.Bytes());
      if (IsPictureOf(sizes, pipeline(c.from), frame.Data())) {
        ++before;
      } else if (IsPictureOf(sizes, pipeline(c.to), frame.Data())) {
        ++after;
      } else {
        ASSERT_TRUE(IsMessageFrame(sizes, frame.Data()))
            << "frame " << i << " shows neither input";
      }
    }
    if (!c.from.interlaced || sizes.picturesOfFields) EXPECT_GT(before, 0);
    EXPECT_EQ(after, 6);
    video_test::StopPin(pin);
    CloseHandle(filter);
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, PinLifecycle, ::testing::ValuesIn(test_boards::kRepresentativeBoards),
                         test_boards::RowName{});

}  // namespace
