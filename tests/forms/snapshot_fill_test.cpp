// The snapshot frame fill over the drain test family: each output format and size path against family 2's picture
// model, which capture buffer a fill takes and gives back, and its refusals with their log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/common/ks_guids.h"
#include "driver/forms/video/fill_result.h"
#include "driver/forms/video/snapshot_fill_impl.h"
#include "driver/forms/video/video_pin.h"
#include "platform/kernel/debug_log.h"
#include "tests/forms/drain_family.h"
#include "tests/forms/pipeline_frames.h"
#include "tests/video/expected_output.h"

namespace {

using drain_family::Connection;
using drain_family::MakeConnection;
using drain_family::Pin;
using drain_family::Rig;
using forms::kFillMessage;
using forms::kFillNothingNew;
using forms::kFillWritten;
using video_test::FramePipeline;
using video_test::OutputKind;
using Bytes = std::vector<uint8_t>;
using form_rig::ConnectionOf;
using form_rig::RandomFrame;

// Runs the snapshot fill on a pin brought to RUN by the rig, with capture buffers written by hand
// instead of by a device. The rig class starts the pin, records frames and their state into the
// pin's slot, and calls the fill with the arguments the pin would pass. The tests then check the
// returned result together with what the fill leaves behind: the output bytes, the read index, the
// last buffer and the Full flags. Output is filled with 0xEE beforehand where an untouched byte
// has to be told from a written one.
constexpr ULONG kCapture = 0;

// A filter of its own with a running pin of `pipeline`'s output format, whose slot's capture buffers hold frames of
// its input geometry.
class FillRig {
 public:
  // The timer mode and the device's picture-control flag are set before the step to RUN. The pin
  // starts with that flag at 1, and a test that wants software adjustment clears the pin's own
  // flag afterwards.
  Pin* StartPin(const FramePipeline& p, bool timerMode = false) {
    pipeline_ = p;
    pin_ = rig_.AddPin(kCapture, ConnectionOf(p));
    EXPECT_NE(pin_, nullptr);
    rig_.device.m_bHwProcAmp = 1;
    rig_.filter->m_bTimerMode = timerMode ? 1 : 0;
    EXPECT_EQ(rig_.Step(kCapture, KSSTATE_RUN), STATUS_SUCCESS);
    // Recording has to follow the step to RUN, because Slot() reads the index of the slot the pin
    // holds. All three buffers start empty, so a test marks just the ones it wants taken.
    for (ULONG b = 0; b < 3; ++b) Record(b, p.inputWidth, p.inputLines, p.interlaced, false);
    return pin_;
  }
  drain_family::VideoSlots& Slots() { return rig_.device.m_VideoSlots[0]; }
  ULONG Slot() const { return static_cast<ULONG>(pin_->VideoInfoIndex); }
  // Buffer `b` holds a frame of this geometry, every byte 0x10 + b.
  void Record(ULONG b, ULONG width, ULONG lines, bool interlaced, bool full) {
    // YUY2 takes two bytes a pixel, so a 16 x 4 frame is 128 bytes. The buffers carry 0x10, 0x11
    // and 0x12, which lets a test tell from the output alone which one was delivered.
    std::fill_n(Slots().Buffers[Slot()][b], 2 * width * lines, static_cast<UCHAR>(0x10 + b));
    forms::FrameBufferState& state = Slots().States[Slot()][b];
    state.InputWidth = width;
    state.InputHeight = lines;
    state.Interlaced = interlaced ? 1 : 0;
    state.Full = full ? 1 : 0;
  }
  // The fill as the pin's Process calls it: RGB by its absolute height, the others by biHeight.
  LONG Fill(PUCHAR destination, LONG pitch) {
    const KS_BITMAPINFOHEADER& bmi = pin_->m_pVideoInfo->bmiHeader;
    // The top-down RGB32 case is set up with height -32, and its fill is called with 32.
    const LONG height = pin_->m_nOutputFormat == forms::kOutputRgb ? static_cast<LONG>(pipeline_.OutputHeight())
                                                                   : bmi.biHeight;
    return drain_family::FillVideoFrame(pin_, 0, destination, bmi.biWidth, height, bmi.biSizeImage, pitch);
  }

  Rig rig_;
  Pin* pin_ = nullptr;
  FramePipeline pipeline_{};
};

// Each case puts a random frame into buffer 0, runs one fill and compares it with the model's
// picture row by row, so that padded rows can be checked against the model's tight ones.
TEST(SnapshotFill, EveryFormatAndSizePathGivesTheModelsPicture) {
  struct Case {
    const char* name;
    FramePipeline pipeline;
    int32_t padding;  // bytes past each YUY2 row
    bool softwareAdjust;
  };
  const video_test::PictureControls neutral{};
  const video_test::PictureControls brighter{150, 100, 170};
  const Case cases[] = {
      {"YUY2 at the input size", {64, 32, false, OutputKind::kYuy2, 64, 32, false, neutral}, 0, false},
      {"YUY2 of a field, lines doubled, pitched", {64, 16, true, OutputKind::kYuy2, 64, 32, false, neutral}, 32, false},
      {"YUY2 adjusted in software, pitched", {64, 32, false, OutputKind::kYuy2, 64, 32, false, brighter}, 16, true},
      {"YUY2 reduced", {64, 32, false, OutputKind::kYuy2, 32, 16, false, neutral}, 0, false},
      {"YUY2 enlarged, adjusted", {48, 24, false, OutputKind::kYuy2, 64, 32, false, brighter}, 0, true},
      {"NV12 at the input size", {64, 32, false, OutputKind::kNv12, 64, 32, false, neutral}, 0, false},
      {"NV12 of a field", {64, 16, true, OutputKind::kNv12, 64, 32, false, neutral}, 0, false},
      {"NV12 reduced", {64, 32, false, OutputKind::kNv12, 32, 16, false, neutral}, 0, false},
      {"RGB24 reduced through YUY2", {64, 32, false, OutputKind::kRgb24, 48, 24, false, neutral}, 0, false},
      {"RGB32 enlarged from whole macropixels", {32, 16, false, OutputKind::kRgb32, 64, 40, false, neutral}, 0, false},
      {"RGB32 top-down at the input size", {64, 32, false, OutputKind::kRgb32, 64, -32, false, neutral}, 0, false},
      {"RGB24 wider but lower: a reduction", {32, 32, false, OutputKind::kRgb24, 48, 16, false, brighter}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillRig run;
    const FramePipeline& p = c.pipeline;
    run.StartPin(p);
    if (c.softwareAdjust) {
      // Cleared on the running pin, since StartPin has set the device's flag to 1. The levels go
      // to the device, and the model gets the same three through the pipeline.
      run.pin_->m_bHwProcAmp = 0;
      run.rig_.device.picture[KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS] = p.picture.brightness;
      run.rig_.device.picture[KSPROPERTY_VIDEOPROCAMP_CONTRAST] = p.picture.contrast;
      run.rig_.device.picture[KSPROPERTY_VIDEOPROCAMP_SATURATION] = p.picture.saturation;
    }
    // Random bytes replace the uniform ones of Record, under which a sample picked from the wrong
    // place would go unnoticed. The seed depends on the widths, 64 * 7 + 64 = 512 for a 64 to 64
    // case, so a failing case repeats exactly.
    const Bytes captured = RandomFrame(2 * p.inputWidth * p.inputLines, p.inputWidth * 7 + p.width);
    std::memcpy(run.Slots().Buffers[run.Slot()][0], captured.data(), captured.size());
    run.Slots().States[run.Slot()][0].Full = 1;

    const Bytes expected = video_test::ExpectedFamily2Picture(p, captured.data());
    // NV12 has half as many chroma rows as luma rows, all of the same length: 64 x 32 gives 3072
    // bytes over 48 rows, so 64 a row. A YUY2 frame of that size has 4096 bytes over 32 rows, so
    // 128, and with 32 bytes of padding the pitch is 160.
    const size_t tightRow = expected.size() / (p.kind == OutputKind::kNv12 ? p.OutputHeight() * 3 / 2 : p.OutputHeight());
    const size_t pitch = tightRow + c.padding;
    const size_t rows = expected.size() / tightRow;
    Bytes output(pitch * rows, 0xEE);
    ASSERT_EQ(run.Fill(output.data(), static_cast<LONG>(pitch)), kFillWritten);
    // Only the picture bytes of a row are compared; what stands in the padding is left open.
    for (size_t row = 0; row < rows; ++row) {
      ASSERT_TRUE(std::equal(expected.begin() + row * tightRow, expected.begin() + (row + 1) * tightRow,
                             output.begin() + row * pitch))
          << "row " << row;
    }
  }
}

// The three buffers form a ring. A delivered or discarded buffer loses its Full flag and moves the
// read index on by one, from 2 back to 0; a repeated frame or a fill that finds nothing new leaves
// both as they were.
TEST(SnapshotFill, OnlyTheBufferAtTheReadIndexIsTakenAndGivenBack) {
  struct Case {
    const char* name;
    bool timerMode;
    ULONG readIndex;
    LONG lastBuffer;
    std::array<bool, 3> full;
    bool noSignal;
    ULONG transport;
    LONG result;
    LONG delivered;  // the buffer whose bytes the output shows, -1 for none
    ULONG readIndexAfter;
    std::array<bool, 3> fullAfter;
  };
  // At a fixed rate with nothing new, the frame to repeat is the one just before the read index:
  // buffer 0 for index 1, and buffer 2 for index 0. It is repeated although its Full flag is
  // clear, but a last buffer of -1 means there is nothing to repeat. Without a signal a full
  // buffer is still used up, whereas transport 1 leaves it full and the index in place.
  const Case cases[] = {
      {"the buffer at the read index", false, 0, -1, {true, true, false}, false, 0, kFillWritten, 0, 1, {false, true, false}},
      {"the last buffer wraps the index", false, 2, 1, {false, false, true}, false, 0, kFillWritten, 2, 0, {false, false, false}},
      {"a later full buffer is not looked at", false, 0, -1, {false, true, false}, false, 0, kFillNothingNew, -1, 0, {false, true, false}},
      {"fixed rate: this run's last frame again", true, 1, 0, {false, false, false}, false, 0, kFillWritten, 0, 1, {false, false, false}},
      {"fixed rate: buffer 2 before index 0", true, 0, 2, {false, false, false}, false, 0, kFillWritten, 2, 0, {false, false, false}},
      {"fixed rate: nothing of this run to repeat", true, 1, -1, {false, false, false}, false, 0, kFillNothingNew, -1, 1, {false, false, false}},
      {"no signal with a full buffer: consumed", false, 1, -1, {false, true, false}, true, 0, kFillMessage, -1, 2, {false, false, false}},
      {"no signal and nothing new", false, 0, -1, {false, true, false}, true, 0, kFillMessage, -1, 0, {false, true, false}},
      {"transport 1: never decoded, the buffer stays", false, 0, -1, {true, false, false}, false, 1, kFillMessage, -1, 0, {true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillRig run;
    // Input and output are both 16 x 4 YUY2 with neutral handling, so a delivered frame shows the
    // buffer's one byte value throughout.
    Pin* pin = run.StartPin({16, 4, false, OutputKind::kYuy2, 16, 4, false, {}}, c.timerMode);
    run.rig_.device.m_bNoSignal[0] = c.noSignal ? 1 : 0;
    run.rig_.device.m_nTransport = c.transport;
    pin->m_nReadIndex = c.readIndex;
    pin->m_nLastBuffer = c.lastBuffer;
    for (ULONG b = 0; b < 3; ++b) run.Slots().States[run.Slot()][b].Full = c.full[b] ? 1 : 0;
    Bytes output(2 * 16 * 4, 0xEE);
    EXPECT_EQ(run.Fill(output.data(), 32), c.result);
    // The output must stay at 0xEE for a message result too: the fill only returns kFillMessage
    // and draws nothing itself.
    const uint8_t shown = c.delivered >= 0 ? static_cast<uint8_t>(0x10 + c.delivered) : 0xEE;
    EXPECT_EQ(output, Bytes(output.size(), shown));
    EXPECT_EQ(pin->m_nReadIndex, c.readIndexAfter);
    for (ULONG b = 0; b < 3; ++b) EXPECT_EQ(run.Slots().States[run.Slot()][b].Full != 0, c.fullAfter[b]) << b;
    // A repeat must leave the same buffer as the last one, so that the next fill can repeat it
    // again.
    if (c.result == kFillWritten) {
      EXPECT_EQ(pin->m_nLastBuffer, c.delivered);
    }
  }
}

TEST(SnapshotFill, AFrameTheFillCannotMakeStillFreesItsBuffer) {
  // A YUY2 frame of odd width cannot be picked into RGB, and one recorded larger than the work frames cannot be
  // copied: a message frame each time, and the buffer goes back so that the channel's delivery does not stall on it.
  struct Case {
    const char* name;
    FramePipeline pipeline;
    ULONG recordedWidth, recordedLines;
    const char* log;
  };
  const Case cases[] = {
      {"odd input width into RGB", {63, 16, false, OutputKind::kRgb32, 64, 32, false, {}}, 63, 16,
       "[ZR][ERR] VideoScalerYUY2ToRGB odd width in=63 out=64"},
      {"larger than the work frames", {64, 32, false, OutputKind::kYuy2, 64, 32, false, {}}, 256, 256, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ClearDebugLog();
    FillRig run;
    run.StartPin(c.pipeline);
    // Writes just the pipeline's own geometry, 4096 bytes in the second case. The 256 x 256 size
    // is then claimed in the state alone, as recording it for real would write 131072 bytes.
    run.Record(0, c.pipeline.inputWidth, c.pipeline.inputLines, false, true);
    forms::FrameBufferState& state = run.Slots().States[run.Slot()][0];
    state.InputWidth = c.recordedWidth;
    state.InputHeight = c.recordedLines;
    Bytes output(c.pipeline.OutputBytes(), 0xEE);
    EXPECT_EQ(run.Fill(output.data(), 0), kFillMessage);
    // The failed frame is used up like a delivered one: buffer 0 is free again and the index
    // stands at 1.
    EXPECT_EQ(state.Full, 0u);
    EXPECT_EQ(run.pin_->m_nReadIndex, 1u);
    if (c.log != nullptr) {
      EXPECT_EQ(platform::DebugLogLinesWith(c.log).size(), 1u);
    }
  }
}

TEST(SnapshotFill, RefusalsLogTheirOwnLines) {
  FillRig run;
  // All cases share this one running pin, so each must leave it as it found it. Its 64 x 32 RGB32
  // output is 8192 bytes, the len in the first expected line.
  Pin* pin = run.StartPin({64, 32, false, OutputKind::kRgb32, 64, 32, false, {}});
  Bytes frame(2 * 64 * 32), output(4 * 64 * 32);
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* line;
  };
  // No buffer is marked full here, yet the two refused fills return kFillMessage and not
  // kFillNothingNew: a missing destination or snapshot is noticed before the lack of a frame
  // counts. The short pitch fails because 32 RGB32 pixels need 32 * 4 = 128 bytes and only 100 are
  // given.
  const Case cases[] = {
      {"fill without a destination", [&] { EXPECT_EQ(run.Fill(nullptr, 0), kFillMessage); },
       " out=64x32 len=8192 dstPitch=0"},
      {"copy of an empty frame",
       [&] { EXPECT_EQ(forms::MemCopyFrame(pin, 0, output.data(), 0, 32, true, frame.data(), 0), kFillMessage); },
       "[ZR][ERR] MemCopyFrame invalid dest="},
      {"RGB scaler to a one-pixel row",
       [&] { EXPECT_FALSE(forms::VideoScalerYUY2ToRGB(pin, frame.data(), output.data(), 64, 32, 1, 32, 0)); },
       "[ZR][ERR] VideoScalerYUY2ToRGB invalid size in=64x32 out=1x32"},
      {"RGB scaler at a short pitch",
       [&] { EXPECT_FALSE(forms::VideoScalerYUY2ToRGB(pin, frame.data(), output.data(), 64, 32, 32, 16, 100)); },
       "[ZR][ERR] VideoScalerYUY2ToRGB dstPitch too small pitch=100 need=128 out=32x16"},
      {"adjustment of an empty frame", [&] { forms::VideoAdjustParamsSSE(pin, output.data(), 64, 0, 0); },
       "[ZR][ERR] VideoAdjustParamsSSE invalid buffer="},
      {"RGB without its scaler snapshot",
       [&] {
         // The pointer is kept and put back, so that the pin ends the test with the buffer it was
         // started with.
         const PUCHAR kept = pin->scalerSnapshot;
         pin->scalerSnapshot = nullptr;
         EXPECT_EQ(run.Fill(output.data(), 0), kFillMessage);
         pin->scalerSnapshot = kept;
       },
       "[ZR][ERR] FillVideoFrame NULL scalerSnapshot mode=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ClearDebugLog();
    c.call();
    // The log is cleared before each call, so one match means that this call logged its line
    // exactly once.
    EXPECT_EQ(platform::DebugLogLinesWith(c.line).size(), 1u);
  }
}

}  // namespace
