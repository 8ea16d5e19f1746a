// Board family 4's frame fill on its own, over a device context and a pin made in the test: which ring entry a fill
// takes in event and fixed-rate mode, that each output format is made from the entry's two parts joined (a packed
// transport decoded), and that every refusal, the ones that would repeat on every pass included, gives its entry back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "driver/families/f4/video/two_part_join.h"
#include "driver/families/f4/video/video_filter.h"
#include "driver/families/f4/video/video_pin.h"
#include "driver/forms/device/frame_split.h"
#include "driver/forms/video/fill_result.h"
#include "driver/lib/imaging/colour_convert.h"
#include "driver/lib/imaging/scale_nearest_nv12.h"
#include "driver/lib/imaging/transport_decode.h"

namespace {

using forms::kFillMessage;
using forms::kFillNothingNew;
using forms::kFillWritten;

constexpr ULONG kChannel = 1;
constexpr ULONG kSlot = 5;
constexpr ULONG kPinTag = 0x74736554;  // "Test"
constexpr UCHAR kUnwritten = 0xEE;

// A pin of channel 1 holding slot 5 on a board context made here, its picture controls left to the board.
class FrameFill : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = std::make_unique<family4::Device>();
    device_->m_nVideoChannels = 2;
    ASSERT_EQ(device_->AllocVideoBuffer(kChannel, kSlot), 0);
    filter_.m_nChannel = kChannel;
    filter_.m_pDevice = device_.get();
    filter_.Active = static_cast<LONG>(family4::kNoSlot);
    KeInitializeEvent(&filter_.m_WorkerWake, SynchronizationEvent, FALSE);
    for (volatile LONG& held : filter_.m_PinSlot) held = static_cast<LONG>(family4::kNoSlot);
    pin_ = new (NonPagedPoolNx, kPinTag) family4::CVideoCapturePin(&ksPin_, device_.get(), &filter_);
    ASSERT_NE(pin_, nullptr);
    pin_->VideoInfoIndex = static_cast<LONG>(kSlot);  // given back when the pin goes
    filter_.m_PinSlot[ksPin_.Id] = static_cast<LONG>(kSlot);
    pin_->m_nOutputFormat = forms::kOutputYuy2;
    pin_->m_bHwProcAmp = 1;
  }
  void TearDown() override { delete pin_; }

  // Entry b holds a frame of this geometry (lines per field when interlaced) in `transport`, each part `fill` bytes
  // or, when `fill` is 0, bytes that never repeat within a line; its lengths those of the geometry's split unless
  // given.
  void Record(ULONG b, ULONG transport, ULONG width, ULONG lines, bool interlaced, bool full, UCHAR fill = 0,
              LONG secondDelta = 0) {
    family4::VideoSlots& slots = device_->m_VideoSlots[kChannel];
    const forms::FrameSplit split = forms::SplitFrame(transport, kChannel, width, lines);
    const ULONG lengths[2] = {split.FirstLength, split.SecondLength + secondDelta};
    PUCHAR buffers[2] = {slots.Buffers[kSlot][b], slots.SecondPartBuffers[kSlot][b]};
    for (ULONG part = 0; part < 2; ++part) {
      for (ULONG i = 0; i < lengths[part]; ++i)
        buffers[part][i] = fill != 0 ? static_cast<UCHAR>(fill + part) : static_cast<UCHAR>(i * 7 + i / 251 + part);
      slots.PartLengths[kSlot][b][part] = lengths[part];
    }
    family4::FrameBufferState& state = slots.States[kSlot][b];
    state.InputWidth = width;
    state.InputHeight = lines;
    state.Interlaced = interlaced ? 1 : 0;
    state.Full = full ? 1 : 0;
  }
  // The frame entry b holds, its two parts end to end.
  std::vector<UCHAR> Joined(ULONG b) const {
    const family4::VideoSlots& slots = device_->m_VideoSlots[kChannel];
    std::vector<UCHAR> whole(slots.Buffers[kSlot][b], slots.Buffers[kSlot][b] + slots.PartLengths[kSlot][b][0]);
    whole.insert(whole.end(), slots.SecondPartBuffers[kSlot][b],
                 slots.SecondPartBuffers[kSlot][b] + slots.PartLengths[kSlot][b][1]);
    return whole;
  }
  bool Full(ULONG b) const { return device_->m_VideoSlots[kChannel].States[kSlot][b].Full != 0; }
  LONG Fill(std::vector<UCHAR>& out, LONG width, LONG height, ULONG bytes) {
    out.assign(bytes, kUnwritten);
    return family4::FillVideoFrame(pin_, kChannel, out.data(), width, height, bytes, 0);
  }

  std::unique_ptr<family4::Device> device_;
  family4::CVideoCaptureFilter filter_{};
  KSPIN ksPin_{};  // the capture pin, id 0
  family4::CVideoCapturePin* pin_ = nullptr;
};

// Entries of 128 x 32 (two parts of 4096 bytes), entry b's first part all 0x10 + 2b and its second 0x11 + 2b, so an
// output shows which entry it came from.
TEST_F(FrameFill, TakesTheFirstFullEntryFromTheReadIndexWrappingOnlyAtAFixedRate) {
  const struct {
    const char* name;
    bool timerMode;
    ULONG readIndex;
    std::array<bool, 3> full;
    bool noSignal;
    LONG result;
    LONG shown;  // the entry the output shows, -1 for none
    ULONG readIndexAfter;
    std::array<bool, 3> fullAfter;
  } cases[] = {
      {"entries 0 and 1 full: 0 first", false, 0, {true, true, false}, false, kFillWritten, 0, 1, {false, true, false}},
      {"entry 1 empty: entry 2", false, 1, {false, false, true}, false, kFillWritten, 2, 0, {false, false, false}},
      {"no wrap to a full entry 0", false, 2, {true, false, false}, false, kFillNothingNew, -1, 2, {true, false, false}},
      {"fixed rate wraps to entry 0", true, 2, {true, false, false}, false, kFillWritten, 0, 1, {false, false, false}},
      {"fixed rate, nothing full: nothing new", true, 1, {false, false, false}, false, kFillNothingNew, -1, 1,
       {false, false, false}},
      {"no signal: a message, the entry given back", false, 0, {true, false, false}, true, kFillMessage, -1, 1,
       {false, false, false}},
      {"no signal, nothing full: a message", true, 0, {false, false, false}, true, kFillMessage, -1, 0,
       {false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    filter_.m_bTimerMode = c.timerMode ? 1 : 0;
    device_->m_bNoSignal[kChannel] = c.noSignal ? 1 : 0;
    pin_->m_nReadIndex = c.readIndex;
    for (ULONG b = 0; b < 3; ++b) Record(b, 0, 128, 32, false, c.full[b], static_cast<UCHAR>(0x10 + 2 * b));
    std::vector<UCHAR> out;
    EXPECT_EQ(Fill(out, 128, 32, 8192), c.result);
    LONG shown = -1;
    for (LONG b = 0; b < 3; ++b) {
      if (std::all_of(out.begin(), out.begin() + 4096, [&](UCHAR v) { return v == 0x10 + 2 * b; }) &&
          std::all_of(out.begin() + 4096, out.end(), [&](UCHAR v) { return v == 0x11 + 2 * b; }))
        shown = b;
    }
    if (shown < 0) {
      EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](UCHAR v) { return v == kUnwritten; }));
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(pin_->m_nReadIndex, c.readIndexAfter);
    for (ULONG b = 0; b < 3; ++b) EXPECT_EQ(Full(b), c.fullAfter[b]) << "entry " << b;
  }
}

// Each output is made from the entry's parts joined at the geometry recorded with it: the YUY2 frame the transport
// carries (decoded when packed), then scaled or converted. The expected output comes from the same library steps
// applied to the parts end to end.
TEST_F(FrameFill, EachOutputIsMadeFromTheJoinedPartsOfTheEntry) {
  enum class Output { kYuy2, kNv12 };
  const struct {
    const char* name;
    ULONG transport;
    ULONG width, lines;
    bool interlaced;
    Output output;
    LONG outWidth, outHeight;
  } cases[] = {
      {"YUY2 at the input size", 0, 128, 32, false, Output::kYuy2, 128, 32},
      {"YUY2 fields, each line twice", 0, 128, 16, true, Output::kYuy2, 128, 32},
      {"12-bit packed to YUY2", 1, 128, 32, false, Output::kYuy2, 128, 32},
      {"10-bit packed fields to YUY2", 2, 128, 64, true, Output::kYuy2, 128, 128},
      {"NV12 at the input size", 0, 128, 32, false, Output::kNv12, 128, 32},
      {"NV12 enlarged: picked straight into NV12", 0, 64, 32, false, Output::kNv12, 128, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device_->m_nTransport = c.transport;
    pin_->m_nOutputFormat = c.output == Output::kNv12 ? forms::kOutputNv12 : forms::kOutputYuy2;
    pin_->m_nReadIndex = 0;
    for (ULONG b = 0; b < 3; ++b) Record(b, c.transport, c.width, c.lines, c.interlaced, b == 0);
    const std::vector<UCHAR> whole = Joined(0);
    const LONG height = static_cast<LONG>(c.lines) * (c.interlaced ? 2 : 1);
    const LONG width = static_cast<LONG>(c.width);

    std::vector<UCHAR> yuy2(2 * width * height, kUnwritten);
    if (c.transport == 0) {
      for (LONG r = 0; r < height; ++r) {
        const LONG line = c.interlaced ? r / 2 : r;
        std::copy(whole.begin() + line * 2 * width, whole.begin() + (line + 1) * 2 * width, yuy2.begin() + r * 2 * width);
      }
    } else if (c.transport == 1) {
      imaging::DecodeTransportMode1(false, whole.data(), yuy2.data(), width, height, c.interlaced, 0);
    } else {
      imaging::DecodeTransportMode2(whole.data(), yuy2.data(), width, height, c.interlaced, 0);
    }
    const ULONG outBytes = c.output == Output::kNv12 ? c.outWidth * c.outHeight * 3 / 2 : 2 * c.outWidth * c.outHeight;
    std::vector<UCHAR> expected(outBytes, kUnwritten);
    if (c.output == Output::kYuy2) {
      expected = yuy2;
    } else if (c.outWidth == width && c.outHeight == height) {
      imaging::VideoConvertYUY2ToNV12(yuy2.data(), expected.data(), width, height, 0);
    } else {
      ASSERT_TRUE(imaging::VideoScaleYUY2ToNv12Nearest(yuy2.data(), expected.data(), width, height, c.outWidth,
                                                       c.outHeight, c.outWidth));
    }

    std::vector<UCHAR> out;
    ASSERT_EQ(Fill(out, c.outWidth, c.outHeight, outBytes), kFillWritten);
    EXPECT_TRUE(out == expected);
    EXPECT_FALSE(Full(0));
  }
}

// A refusal that would come again on every pass gives its entry back: the channel's delivery then never finds the
// pin's write entry full, and its other clients keep their frames. Each case: a message frame, nothing written, the
// entry empty and the read index past it.
TEST_F(FrameFill, EveryRefusalGivesItsEntryBack) {
  const struct {
    const char* name;
    ULONG transport;
    ULONG width, lines;
    LONG secondDelta;  // the recorded second part against the geometry's split
    bool nv12;
    LONG outWidth, outHeight;
  } cases[] = {
      {"parts cut at another geometry", 0, 128, 32, 256, false, 128, 32},
      // The direct NV12 scaler takes no odd width; a reduction of an odd width does not go through the area scaler.
      {"odd input width to NV12 of another size", 0, 129, 32, 0, true, 64, 16},
      // The packed transports carry whole groups of 16 pixels; their decoders would write nothing for 120.
      {"12-bit packed, a width not of whole groups", 1, 120, 32, 0, false, 120, 32},
      {"10-bit packed, a width not of whole groups", 2, 120, 32, 0, false, 120, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device_->m_nTransport = c.transport;
    pin_->m_nOutputFormat = c.nv12 ? forms::kOutputNv12 : forms::kOutputYuy2;
    pin_->m_nReadIndex = 1;
    for (ULONG b = 0; b < 3; ++b) Record(b, c.transport, c.width, c.lines, false, b == 1, 0, c.secondDelta);
    const ULONG outBytes = c.nv12 ? c.outWidth * c.outHeight * 3 / 2 : 2 * c.outWidth * c.outHeight;
    std::vector<UCHAR> out;
    EXPECT_EQ(Fill(out, c.outWidth, c.outHeight, outBytes), kFillMessage);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](UCHAR v) { return v == kUnwritten; }));
    EXPECT_FALSE(Full(1));
    EXPECT_EQ(pin_->m_nReadIndex, 2u);
  }
}

}  // namespace
