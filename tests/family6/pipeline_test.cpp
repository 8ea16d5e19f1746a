// Board family 6's frame pipeline on its own, over a device context and a pin made in the test: every output byte for
// byte against the pipeline rebuilt from the library (decode, scale or turn to portrait, adjust, convert), which
// capture buffer a pass takes and gives back, the refusals, and the outputs ACQUIRE refuses.
#include <gtest/gtest.h>

#include <ksmedia.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "driver/common/ks_guids.h"
#include "driver/families/f6/video/frame_pipeline.h"
#include "driver/families/f6/video/video_filter.h"
#include "driver/families/f6/video/video_pin.h"
#include "driver/forms/video/fill_result.h"
#include "driver/forms/video/output_geometry.h"
#include "tests/video/expected_output.h"

namespace {

using forms::kFillMessage;
using forms::kFillNothingNew;
using forms::kFillWritten;
using video_test::Family6Scaling;
using video_test::FramePipeline;
using video_test::OutputKind;

constexpr ULONG kChannel = 3;
constexpr ULONG kSlot = 5;
constexpr ULONG kPinTag = 0x74736554;  // "Test"
constexpr UCHAR kUnwritten = 0xEE;
constexpr size_t kGuardBytes = 64;  // behind every output, to show a write past its end

// The bytes a transport takes for a frame of `width` x `lines` (one field's lines when interlaced).
size_t TransportBytes(ULONG transport, ULONG width, ULONG lines) {
  const size_t pixels = static_cast<size_t>(width) * lines;
  return transport == 1 ? pixels * 12 / 8 : transport == 2 ? pixels * 5 / 4 : 2 * pixels;
}

// Bytes without a short period, different for every seed, so that a shifted, swapped or repeated row shows.
std::vector<UCHAR> Scrambled(size_t bytes, uint32_t seed) {
  std::vector<UCHAR> out(bytes);
  uint32_t x = 0x9E3779B9u * (seed + 1);
  for (UCHAR& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<UCHAR>(x >> 24);
  }
  return out;
}

// The first byte where two outputs differ, or -1.
long FirstDifference(const std::vector<UCHAR>& a, const std::vector<UCHAR>& b) {
  if (a.size() != b.size()) return static_cast<long>(std::min(a.size(), b.size()));
  const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin());
  return x == a.end() ? -1 : static_cast<long>(x - a.begin());
}

// A pin of channel 3 holding slot 5 on a board context made here. The channel's format record holds a geometry no
// capture buffer holds (640 x 480): every frame must be rendered at the geometry recorded with its buffer.
class Pipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = std::make_unique<family6::Device>();
    device_->m_nVideoChannels = family6::kMaxVideoChannels;
    device_->ResetPictureControls(kChannel);
    device_->m_ChannelFormat[kChannel][0].InputWidth = 640;
    device_->m_ChannelFormat[kChannel][0].InputHeight = 480;
    ASSERT_EQ(device_->AllocVideoBuffer(kChannel, kSlot), 0);
    filter_.m_nChannel = kChannel;
    filter_.m_pDevice = device_.get();
    filter_.Active = static_cast<LONG>(kSlot);
    KeInitializeEvent(&filter_.m_WorkerWake, SynchronizationEvent, FALSE);
    for (volatile LONG& held : filter_.m_PinSlot) held = static_cast<LONG>(family6::kNoSlot);
    pin_ = new (NonPagedPoolNx, kPinTag) family6::CVideoCapturePin(&ksPin_, device_.get(), &filter_);
    ASSERT_NE(pin_, nullptr);
    pin_->VideoInfoIndex = static_cast<LONG>(kSlot);  // given back when the pin goes
    filter_.m_PinSlot[ksPin_.Id] = static_cast<LONG>(kSlot);
    pin_->m_pVideoInfo = &videoInfo_;
    pin_->m_nOutputFormat = forms::kOutputYuy2;
  }
  void TearDown() override { delete pin_; }

  // Buffer b holds `bytes` as a frame of this geometry (lines per field when interlaced).
  void Record(ULONG b, const std::vector<UCHAR>& bytes, ULONG width, ULONG lines, bool interlaced, bool full) {
    family6::VideoSlots& slots = device_->m_VideoSlots[kChannel];
    std::copy(bytes.begin(), bytes.end(), slots.Buffers[kSlot][b]);
    family6::FrameBufferState& state = slots.States[kSlot][b];
    state.InputWidth = width;
    state.InputHeight = lines;
    state.Interlaced = interlaced ? 1 : 0;
    state.Full = full ? 1 : 0;
  }
  bool Full(ULONG b) const { return device_->m_VideoSlots[kChannel].States[kSlot][b].Full != 0; }
  void SetPicture(const video_test::PictureControls& picture) {
    *device_->PictureControl(kChannel, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS) = picture.brightness;
    *device_->PictureControl(kChannel, KSPROPERTY_VIDEOPROCAMP_CONTRAST) = picture.contrast;
    *device_->PictureControl(kChannel, KSPROPERTY_VIDEOPROCAMP_SATURATION) = picture.saturation;
  }
  // The pin's output format as ACQUIRE sets it for `p`.
  void SetOutput(const FramePipeline& p) {
    const bool rgb = p.kind == OutputKind::kRgb24 || p.kind == OutputKind::kRgb32;
    pin_->m_nOutputFormat = rgb ? forms::kOutputRgb : p.kind == OutputKind::kNv12 ? forms::kOutputNv12 : forms::kOutputYuy2;
    pin_->m_bRgbBottomUp = rgb && p.height > 0 ? 1 : 0;
    videoInfo_.bmiHeader.biBitCount = p.kind == OutputKind::kRgb24 ? 24 : p.kind == OutputKind::kRgb32 ? 32 : 16;
  }
  // A pass of the pin into `out` (`bytes` long, guard bytes behind them) with the height Process hands the fill (RGB
  // by its absolute value).
  LONG Fill(std::vector<UCHAR>& out, size_t bytes, LONG width, LONG height, LONG pitch) {
    out.assign(bytes + kGuardBytes, kUnwritten);
    return family6::FillVideoFrame(pin_, kChannel, out.data(), width, height, static_cast<ULONG>(bytes), pitch);
  }
  static bool Untouched(const std::vector<UCHAR>& out) {
    return std::all_of(out.begin(), out.end(), [](UCHAR v) { return v == kUnwritten; });
  }

  std::unique_ptr<family6::Device> device_;
  family6::CVideoCaptureFilter filter_{};
  KSPIN ksPin_{};  // the capture pin, id 0
  KS_VIDEOINFOHEADER videoInfo_{};
  family6::CVideoCapturePin* pin_ = nullptr;
};

struct PictureCase {
  const char* name;
  ULONG transport;
  FramePipeline pipeline;
  Family6Scaling scaling;
  LONG pitchBeyondRow;  // bytes each output row has beyond the format's tight row
};

constexpr video_test::PictureControls kNeutral{};

// Each captured frame made into each output: the route by the output's dimensions (a frame of the same byte count in
// another shape is scaled), the scaler the family's limits pick (no 480/576-line special cases), portrait outputs by
// transposing, and the picture controls applied to the output frame after scaling.
TEST_F(Pipeline, EveryOutputIsTheCapturedFrameRenderedAndConvertedByteForByte) {
  const PictureCase cases[] = {
      {"1920x1080 to portrait 1080x1920: transposed at the same size", 0,
       {1920, 1080, false, OutputKind::kYuy2, 1080, 1920, true, kNeutral}, Family6Scaling::kNone, 0},
      {"1280x720 to portrait: the fixed routine to 1920x1080, then transposed", 0,
       {1280, 720, false, OutputKind::kYuy2, 1080, 1920, true, kNeutral}, Family6Scaling::kFixed, 0},
      {"1280x720 to portrait in transport 1", 1,
       {1280, 720, false, OutputKind::kYuy2, 1080, 1920, true, kNeutral}, Family6Scaling::kFixed, 0},
      {"1280x720 to portrait in transport 2", 2,
       {1280, 720, false, OutputKind::kYuy2, 1080, 1920, true, kNeutral}, Family6Scaling::kFixed, 0},
      {"1280x720 to 1920x1080: the fixed routine", 0,
       {1280, 720, false, OutputKind::kYuy2, 1920, 1080, false, kNeutral}, Family6Scaling::kFixed, 0},
      {"960x540 to 1920x1080: doubled", 0,
       {960, 540, false, OutputKind::kYuy2, 1920, 1080, false, kNeutral}, Family6Scaling::kDoubling, 0},
      {"1280x1024 to 1920x1080: nearest neighbour", 0,
       {1280, 1024, false, OutputKind::kYuy2, 1920, 1080, false, kNeutral}, Family6Scaling::kNearest, 0},
      {"1920x1080 to 1280x720: the area average", 0,
       {1920, 1080, false, OutputKind::kYuy2, 1280, 720, false, kNeutral}, Family6Scaling::kArea, 0},
      {"720x480 to 720x576: nearest neighbour, not letterboxed", 0,
       {720, 480, false, OutputKind::kYuy2, 720, 576, false, kNeutral}, Family6Scaling::kNearest, 0},
      {"720x576 to 720x480: the area average, not cropped", 0,
       {720, 576, false, OutputKind::kYuy2, 720, 480, false, kNeutral}, Family6Scaling::kArea, 0},
      {"1600x640 to 1280x800, the same byte count: scaled, not copied", 0,
       {1600, 640, false, OutputKind::kYuy2, 1280, 800, false, kNeutral}, Family6Scaling::kArea, 0},
      {"1920x540 fields: lines doubled, the last two rows repeat rows h-3 and h-4", 0,
       {1920, 540, true, OutputKind::kYuy2, 1920, 1080, false, kNeutral}, Family6Scaling::kNone, 0},
      {"1920x540 fields in transport 1", 1,
       {1920, 540, true, OutputKind::kYuy2, 1920, 1080, false, kNeutral}, Family6Scaling::kNone, 0},
      {"1280x720 progressive in transport 1: every line paired with the one after it", 1,
       {1280, 720, false, OutputKind::kYuy2, 1280, 720, false, kNeutral}, Family6Scaling::kNone, 0},
      {"1680x1050 in transport 2: a last cycle cut short", 2,
       {1680, 1050, false, OutputKind::kYuy2, 1680, 1050, false, kNeutral}, Family6Scaling::kNone, 0},
      {"YUY2 rows 8 bytes longer: each ends 16, 128, 16, 128, ...", 0,
       {1280, 720, false, OutputKind::kYuy2, 1280, 720, false, kNeutral}, Family6Scaling::kNone, 8},
      {"brightness 129: the whole output adjusted after the area average", 0,
       {1920, 1080, false, OutputKind::kYuy2, 1280, 720, false, {129, 128, 128}}, Family6Scaling::kArea, 0},
      {"all three controls over a portrait output", 1,
       {1280, 720, false, OutputKind::kYuy2, 1080, 1920, true, {100, 160, 90}}, Family6Scaling::kFixed, 0},
      {"RGB24 bottom-up", 0,
       {1920, 1080, false, OutputKind::kRgb24, 1920, 1080, false, kNeutral}, Family6Scaling::kNone, 0},
      {"RGB32 bottom-up after the area average, controls applied", 2,
       {1920, 1080, false, OutputKind::kRgb32, 1280, 720, false, {140, 120, 150}}, Family6Scaling::kArea, 0},
      {"RGB32 top-down", 0,
       {1280, 720, false, OutputKind::kRgb32, 1920, -1080, false, kNeutral}, Family6Scaling::kFixed, 0},
      {"NV12 of a portrait output", 0,
       {960, 540, false, OutputKind::kNv12, 1080, 1920, true, kNeutral}, Family6Scaling::kDoubling, 0},
  };
  uint32_t seed = 0;
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FramePipeline& p = c.pipeline;
    device_->m_nTransport = c.transport;
    SetPicture(p.picture);
    SetOutput(p);
    const std::vector<UCHAR> captured = Scrambled(TransportBytes(c.transport, p.inputWidth, p.inputLines), ++seed);
    pin_->m_nReadIndex = 2;
    Record(2, captured, p.inputWidth, p.inputLines, p.interlaced, true);

    const LONG pitch = static_cast<LONG>(forms::OutputRowBytes(static_cast<ULONG>(p.width), pin_->m_nOutputFormat,
                                                               videoInfo_.bmiHeader.biBitCount)) +
                       c.pitchBeyondRow;
    const std::vector<UCHAR> expected = video_test::ExpectedFamily6Output(p, c.transport, c.scaling, captured.data(), pitch);
    ASSERT_FALSE(expected.empty()) << "the model has no such scaling";
    std::vector<UCHAR> out;
    ASSERT_EQ(Fill(out, expected.size(), p.width, static_cast<LONG>(p.OutputHeight()), pitch), kFillWritten);
    EXPECT_TRUE(std::all_of(out.end() - kGuardBytes, out.end(), [](UCHAR v) { return v == kUnwritten; }));
    out.resize(expected.size());
    const long at = FirstDifference(out, expected);
    EXPECT_EQ(at, -1) << "row " << at / pitch << ", byte " << at % pitch;
    EXPECT_FALSE(Full(2));
    EXPECT_EQ(pin_->m_nReadIndex, 0u);
  }
}

// The transpose on its own terms: output row r, column c is input column r of row c, its chroma the U of the input
// macropixel on even input rows and its V on odd ones.
TEST_F(Pipeline, APortraitOutputShowsInputColumnRAsRowR) {
  constexpr ULONG kWidth = 1920, kHeight = 1080;
  const std::vector<UCHAR> captured = Scrambled(2 * kWidth * kHeight, 7);
  Record(0, captured, kWidth, kHeight, false, true);
  std::vector<UCHAR> out;
  ASSERT_EQ(Fill(out, 2 * kWidth * kHeight, kHeight, kWidth, 2 * kHeight), kFillWritten);
  for (ULONG r : {0u, 1u, 2u, 1001u, 1919u}) {
    for (ULONG c : {0u, 1u, 2u, 3u, 540u, 1079u}) {
      const UCHAR* macropixel = &captured[2 * (c * kWidth + (r & ~1u))];
      EXPECT_EQ(out[2 * (r * kHeight + c)], macropixel[r % 2 == 0 ? 0 : 2]) << "luma at row " << r << ", column " << c;
      EXPECT_EQ(out[2 * (r * kHeight + c) + 1], macropixel[c % 2 == 0 ? 1 : 3]) << "chroma at row " << r << ", column " << c;
    }
  }
}

// Buffer b holds a 64 x 16 frame of the byte 0x10 + b, so that an output shows the buffer it came from.
TEST_F(Pipeline, TakesTheNextFullBufferAndAtAFixedRateSendsNothingBeforeItsFirstFrame) {
  constexpr ULONG kWidth = 64, kHeight = 16;
  constexpr size_t kBytes = 2 * kWidth * kHeight;
  const struct {
    const char* name;
    bool timerMode;
    ULONG readIndex;
    LONG lastBuffer;  // of the last frame produced since ACQUIRE, -1 for none
    std::array<bool, 3> full;
    bool noSignal;
    LONG result;
    LONG shown;  // the buffer the output shows, -1 for none
    ULONG readIndexAfter;
    std::array<bool, 3> fullAfter;
  } cases[] = {
      {"the first full buffer from the read index", false, 1, -1, {true, false, true}, false, kFillWritten, 2, 0,
       {true, false, false}},
      {"no wrap to a full buffer before the read index", false, 1, 0, {true, false, false}, false, kFillNothingNew, -1,
       1, {true, false, false}},
      {"fixed rate right after a start: buffer 2 is never sent", true, 0, -1, {false, false, false}, false,
       kFillNothingNew, -1, 0, {false, false, false}},
      {"no signal: the buffer found goes back, a message", false, 0, -1, {true, true, false}, true, kFillMessage, -1,
       1, {false, true, false}},
      {"no signal, nothing full: a message", false, 0, -1, {false, false, false}, true, kFillMessage, -1, 0,
       {false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    filter_.m_bTimerMode = c.timerMode ? 1 : 0;
    device_->m_bNoSignal[kChannel] = c.noSignal ? 1 : 0;
    pin_->m_nReadIndex = c.readIndex;
    pin_->m_nLastBuffer = c.lastBuffer;
    for (ULONG b = 0; b < 3; ++b) Record(b, std::vector<UCHAR>(kBytes, static_cast<UCHAR>(0x10 + b)), kWidth, kHeight, false, c.full[b]);
    std::vector<UCHAR> out;
    EXPECT_EQ(Fill(out, kBytes, kWidth, kHeight, 2 * kWidth), c.result);
    LONG shown = Untouched(out) ? -1 : -2;
    for (LONG b = 0; b < 3; ++b)
      if (std::all_of(out.begin(), out.end() - kGuardBytes, [&](UCHAR v) { return v == 0x10 + b; })) shown = b;
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(pin_->m_nReadIndex, c.readIndexAfter);
    for (ULONG b = 0; b < 3; ++b) EXPECT_EQ(Full(b), c.fullAfter[b]) << "buffer " << b;
    if (c.result == kFillWritten) {
      EXPECT_EQ(pin_->m_nLastBuffer, c.shown);
    }
  }
}

// At a fixed rate with nothing new, the last frame goes out again as the pin produced it, though its capture buffer
// went back and the capture side is writing another input's frame into it; a new frame then goes out in its turn.
TEST_F(Pipeline, AtAFixedRateTheLastFrameGoesOutAgainWhileItsBufferIsRewritten) {
  constexpr ULONG kWidth = 64, kHeight = 16;
  constexpr size_t kBytes = 2 * kWidth * kHeight;
  filter_.m_bTimerMode = 1;
  pin_->m_nReadIndex = 0;
  const std::vector<UCHAR> first = Scrambled(kBytes, 1);
  Record(0, first, kWidth, kHeight, false, true);
  std::vector<UCHAR> out;
  ASSERT_EQ(Fill(out, kBytes, kWidth, kHeight, 2 * kWidth), kFillWritten);
  const std::vector<UCHAR> produced(out.begin(), out.end() - kGuardBytes);
  EXPECT_EQ(produced, first);
  ASSERT_FALSE(Full(0));

  // Half of another input's frame, at another size, landing in the buffer given back: not full yet.
  Record(0, Scrambled(kBytes / 2, 2), kWidth / 2, kHeight, true, false);
  for (int again = 0; again < 2; ++again) {
    ASSERT_EQ(Fill(out, kBytes, kWidth, kHeight, 2 * kWidth), kFillWritten) << again;
    EXPECT_EQ(FirstDifference(std::vector<UCHAR>(out.begin(), out.end() - kGuardBytes), produced), -1) << again;
  }

  const std::vector<UCHAR> next = Scrambled(kBytes, 3);
  Record(1, next, kWidth, kHeight, false, true);
  ASSERT_EQ(Fill(out, kBytes, kWidth, kHeight, 2 * kWidth), kFillWritten);
  EXPECT_EQ(FirstDifference(std::vector<UCHAR>(out.begin(), out.end() - kGuardBytes), next), -1);
}

// A refusal that would come again on every pass gives its buffer back, so that the channel's delivery keeps writing
// the slot and its other clients keep their frames: a message frame, nothing written, the buffer empty and the read
// index past it.
TEST_F(Pipeline, EveryRefusalOfATakenBufferGivesItBack) {
  using Frame = PUCHAR family6::PipelineFrames::*;
  const struct {
    const char* name;
    ULONG transport;
    ULONG width, lines;
    LONG outWidth, outHeight;
    Frame missing;  // a work frame the pin lacks, or none
  } cases[] = {
      {"transport 1, a width of no whole 16-pixel groups", 1, 1368, 768, 1368, 768, nullptr},
      {"transport 2, a width of no whole 16-pixel groups", 2, 1368, 768, 1368, 768, nullptr},
      {"a recorded frame beyond 1920 x 1200", 0, 1920, 1201, 1920, 1080, nullptr},
      {"no decode frame to scale from", 0, 1280, 720, 1920, 1080, &family6::PipelineFrames::m_pDecodeBuffer},
      {"no landscape frame to transpose", 0, 1920, 1080, 1080, 1920, &family6::PipelineFrames::m_pRotateSource},
      {"no frame to rotate with scaling", 0, 1280, 720, 1080, 1920, &family6::PipelineFrames::m_pRotateSource},
      {"no transport frame for transport 1", 1, 1280, 720, 1280, 720, &family6::PipelineFrames::m_pTransportCopy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device_->m_nTransport = c.transport;
    pin_->m_nReadIndex = 1;
    pin_->m_nLastBuffer = -1;
    Record(1, Scrambled(TransportBytes(c.transport, c.width, c.lines), 3), c.width, c.lines, false, true);
    PUCHAR kept = nullptr;
    if (c.missing != nullptr) std::swap(kept, pin_->*c.missing);
    std::vector<UCHAR> out;
    EXPECT_EQ(Fill(out, 2 * c.outWidth * c.outHeight, c.outWidth, c.outHeight, 2 * c.outWidth), kFillMessage);
    if (c.missing != nullptr) std::swap(kept, pin_->*c.missing);
    EXPECT_TRUE(Untouched(out));
    EXPECT_FALSE(Full(1));
    EXPECT_EQ(pin_->m_nReadIndex, 2u);
    EXPECT_EQ(pin_->m_nLastBuffer, -1) << "a refused frame is no frame to repeat";
  }
}

// An output the pipeline cannot make is answered before any buffer is taken: nothing to send, the frame left for the
// next pass.
TEST_F(Pipeline, AnOutputBeyondTheYuy2FrameIsRefusedBeforeABufferIsTaken) {
  const struct {
    const char* name;
    LONG width, height;
    bool yuy2FrameMissing;
  } cases[] = {
      {"odd width", 1279, 720, false},
      {"no width", 0, 720, false},
      {"no height", 1280, 0, false},
      {"a negative height", 1280, -720, false},
      {"1920 x 1202: one line pair beyond 1920 x 1200", 1920, 1202, false},
      {"no YUY2 frame", 1280, 720, true},
  };
  Record(0, Scrambled(2 * 1280 * 720, 5), 1280, 720, false, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PUCHAR kept = nullptr;
    if (c.yuy2FrameMissing) std::swap(kept, pin_->m_pYuy2Frame);
    std::vector<UCHAR> out;
    EXPECT_EQ(Fill(out, 2 * 1280 * 720, c.width, c.height, 2 * 1280), kFillNothingNew);
    if (c.yuy2FrameMissing) std::swap(kept, pin_->m_pYuy2Frame);
    EXPECT_TRUE(Untouched(out));
    EXPECT_TRUE(Full(0));
    EXPECT_EQ(pin_->m_nReadIndex, 0u);
  }
}

TEST_F(Pipeline, AcquireRefusesOutputsThePipelineCannotMake) {
  constexpr ULONG kRgb = 0;
  const struct {
    const char* name;
    LONG width, height;
    ULONG compression;
    WORD bitCount;
    bool yuy2FrameMissing;
    NTSTATUS status;
  } cases[] = {
      {"YUY2 1920x1200", 1920, 1200, ks_guids::kFourccYuy2, 16, false, STATUS_SUCCESS},
      {"RGB24 portrait", 1080, 1920, kRgb, 24, false, STATUS_SUCCESS},
      {"RGB32 top-down", 1920, -1080, kRgb, 32, false, STATUS_SUCCESS},
      {"NV12 1920x1080", 1920, 1080, ks_guids::kFourccNv12, 12, false, STATUS_SUCCESS},
      {"no YUY2 frame", 1920, 1080, ks_guids::kFourccYuy2, 16, true, STATUS_INSUFFICIENT_RESOURCES},
      {"odd width", 1919, 1080, ks_guids::kFourccYuy2, 16, false, STATUS_INSUFFICIENT_RESOURCES},
      {"no width", 0, 1080, ks_guids::kFourccYuy2, 16, false, STATUS_INSUFFICIENT_RESOURCES},
      {"no height", 1920, 0, kRgb, 32, false, STATUS_INSUFFICIENT_RESOURCES},
      {"beyond 1920 x 1200 in YUY2", 1920, -1202, kRgb, 32, false, STATUS_INSUFFICIENT_RESOURCES},
      {"RGB of 16 bits", 1920, 1080, kRgb, 16, false, STATUS_INVALID_PARAMETER},
      {"NV12 of an odd height", 1920, 1081, ks_guids::kFourccNv12, 12, false, STATUS_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    videoInfo_.bmiHeader.biWidth = c.width;
    videoInfo_.bmiHeader.biHeight = c.height;
    videoInfo_.bmiHeader.biCompression = c.compression;
    videoInfo_.bmiHeader.biBitCount = c.bitCount;
    PUCHAR kept = nullptr;
    if (c.yuy2FrameMissing) std::swap(kept, pin_->m_pYuy2Frame);
    EXPECT_EQ(family6::RefuseOutput(pin_), c.status);
    if (c.yuy2FrameMissing) std::swap(kept, pin_->m_pYuy2Frame);
  }
}

}  // namespace
