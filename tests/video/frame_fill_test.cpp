// Board family 1's frame fill on its own: which capture buffer a fill delivers, in event and fixed-rate mode and
// after a restart, at which geometry it decodes it, and the row pitch a stream buffer's size implies.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "driver/families/f1/video/frame_fill.h"
#include "driver/families/f1/video/video_filter.h"
#include "driver/families/f1/video/video_pin.h"

namespace {

using family1::kFillMessage;
using family1::kFillNothingNew;
using family1::kFillWritten;

constexpr ULONG kChannel = 2;
constexpr ULONG kSlot = 5;
constexpr LONG kWidth = 64;
constexpr LONG kHeight = 16;
constexpr ULONG kFrameBytes = 2 * kWidth * kHeight;
constexpr ULONG kPinTag = 0x74736554;  // "Test"

struct ChoiceCase {
  const char* name;
  bool timerMode;
  ULONG readIndex;
  LONG lastBuffer;                // the buffer last delivered since ACQUIRE; -1 right after one
  std::array<bool, 3> full;
  bool noSignal;
  LONG result;
  LONG delivered;                 // the buffer whose frame the output shows, -1 for none
  ULONG readIndexAfter;
  std::array<bool, 3> fullAfter;
};

// A YUY2 pin of 64 x 16 on a board whose channel 2 holds 64 x 16 frames; each capture buffer holds a frame filled
// with its own byte, so an output shows which buffer it came from.
class FrameFill : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = std::make_unique<family1::Device>();
    device_->m_nTransport = 0;
    device_->m_nVideoChannels = 4;
    device_->m_bHwProcAmp = 1;
    SetChannelGeometry(kWidth, kHeight);
    ASSERT_EQ(device_->AllocVideoBuffer(kChannel, kSlot), 0);
    filter_.m_nChannel = kChannel;
    filter_.m_pDevice = device_.get();
    filter_.Active = static_cast<LONG>(family1::kNoSlot);
    KeInitializeEvent(&filter_.m_WorkerWake, SynchronizationEvent, FALSE);
    for (volatile LONG& held : filter_.m_PinSlot) held = static_cast<LONG>(family1::kNoSlot);
    pin_ = new (NonPagedPoolNx, kPinTag) family1::CVideoCapturePin(&ksPin_, device_.get(), &filter_);
    ASSERT_NE(pin_, nullptr);
    pin_->VideoInfoIndex = static_cast<LONG>(kSlot);  // given back when the pin goes
    filter_.m_PinSlot[ksPin_.Id] = static_cast<LONG>(kSlot);
    pin_->m_nOutputFormat = family1::kOutputYuy2;
    pin_->m_bHwProcAmp = 1;
    for (ULONG b = 0; b < family1::kCaptureBuffersPerSlot; ++b) Record(b, kWidth, kHeight, false, false);
  }
  void TearDown() override { delete pin_; }

  void SetChannelGeometry(ULONG width, ULONG height, bool interlaced = false) {
    device_->m_ChannelFormat[kChannel][0].InputWidth = width;
    device_->m_ChannelFormat[kChannel][0].InputHeight = height;
    device_->m_ChannelFormat[kChannel][0].Interlaced = interlaced ? 1 : 0;
  }
  // Buffer `b` holds a frame of this geometry, every byte 0x10 + b.
  void Record(ULONG b, ULONG width, ULONG height, bool interlaced, bool full) {
    family1::VideoSlots& slots = device_->m_VideoSlots[kChannel];
    std::fill(slots.Buffers[kSlot][b], slots.Buffers[kSlot][b] + 2 * width * height, static_cast<UCHAR>(0x10 + b));
    family1::FrameBufferState& state = slots.States[kSlot][b];
    state.InputWidth = width;
    state.InputHeight = height;
    state.Interlaced = interlaced ? 1 : 0;
    state.Full = full ? 1 : 0;
  }
  bool Full(ULONG b) const { return device_->m_VideoSlots[kChannel].States[kSlot][b].Full != 0; }
  LONG Fill(std::vector<UCHAR>& out) {
    out.assign(kFrameBytes, 0xEE);
    return family1::FillVideoFrame(pin_, kChannel, out.data(), kWidth, kHeight, kFrameBytes, 2 * kWidth);
  }
  // The buffer whose frame `out` is, or -1 when the output was not written.
  static LONG Shown(const std::vector<UCHAR>& out) {
    for (LONG b = 0; b < 3; ++b)
      if (std::all_of(out.begin(), out.end(), [&](UCHAR v) { return v == 0x10 + b; })) return b;
    return std::all_of(out.begin(), out.end(), [](UCHAR v) { return v == 0xEE; }) ? -1 : -2;
  }

  std::unique_ptr<family1::Device> device_;
  family1::CVideoCaptureFilter filter_{};
  KSPIN ksPin_{};  // the capture pin, id 0
  family1::CVideoCapturePin* pin_ = nullptr;
};

TEST_F(FrameFill, ChoosesTheFirstFullBufferFromTheReadIndexAndAtAFixedRateRepeatsOnlyADeliveredOne) {
  const ChoiceCase cases[] = {
      {"buffers 0 and 1 full: 0 first", false, 0, -1, {true, true, false}, false, kFillWritten, 0, 1, {false, true, false}},
      {"then buffer 1", false, 1, 0, {false, true, false}, false, kFillWritten, 1, 2, {false, false, false}},
      {"buffer 2 full: the read index wraps", false, 2, 1, {false, false, true}, false, kFillWritten, 2, 0, {false, false, false}},
      {"no wrap to a full buffer 0", false, 2, 1, {true, false, false}, false, kFillNothingNew, -1, 2, {true, false, false}},
      {"fixed rate, no wrap: buffer 1 again", true, 2, 1, {true, false, false}, false, kFillWritten, 1, 2, {true, false, false}},
      {"fixed rate, nothing new: buffer 2 again", true, 0, 2, {false, false, false}, false, kFillWritten, 2, 0, {false, false, false}},
      {"fixed rate, a new frame goes first", true, 0, 2, {true, false, false}, false, kFillWritten, 0, 1, {false, false, false}},
      {"fixed rate after a restart: nothing to repeat", true, 0, -1, {false, false, false}, false, kFillNothingNew, -1, 0, {false, false, false}},
      {"no signal: a message, the frame stays", false, 0, -1, {true, false, false}, true, kFillMessage, -1, 0, {true, false, false}},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    filter_.m_bTimerMode = c.timerMode ? 1 : 0;
    device_->m_bNoSignal[kChannel] = c.noSignal ? 1 : 0;
    pin_->m_nReadIndex = c.readIndex;
    pin_->m_nLastBuffer = c.lastBuffer;
    for (ULONG b = 0; b < 3; ++b) Record(b, kWidth, kHeight, false, c.full[b]);
    std::vector<UCHAR> out;
    EXPECT_EQ(Fill(out), c.result);
    EXPECT_EQ(Shown(out), c.delivered);
    EXPECT_EQ(pin_->m_nReadIndex, c.readIndexAfter);
    for (ULONG b = 0; b < 3; ++b) EXPECT_EQ(Full(b), c.fullAfter[b]) << "buffer " << b;
  }
}

TEST_F(FrameFill, DecodesABufferAtTheGeometryRecordedWithItNotAtTheChannelsCurrentOne) {
  // The polling thread stored another geometry after the frame was captured: the frame is still a 64 x 16 one.
  struct Stored {
    ULONG width, height;
    bool interlaced;
  };
  for (const Stored& stored : {Stored{128, 32, false}, Stored{32, 8, false}, Stored{kWidth, kHeight, true}}) {
    SCOPED_TRACE(std::to_string(stored.width) + "x" + std::to_string(stored.height) + (stored.interlaced ? "i" : "p"));
    SetChannelGeometry(stored.width, stored.height, stored.interlaced);
    Record(0, kWidth, kHeight, false, true);
    pin_->m_nReadIndex = 0;
    std::vector<UCHAR> out;
    EXPECT_EQ(Fill(out), kFillWritten);
    EXPECT_EQ(Shown(out), 0);
  }
  // A recorded geometry that no capture buffer can hold is refused, and the buffer goes back to the board.
  SetChannelGeometry(kWidth, kHeight);
  Record(1, kWidth, kHeight, false, false);
  device_->m_VideoSlots[kChannel].States[kSlot][1].InputWidth = 1920;  // 1920 x 1201: one line too many
  device_->m_VideoSlots[kChannel].States[kSlot][1].InputHeight = 1201;
  device_->m_VideoSlots[kChannel].States[kSlot][1].Full = 1;
  pin_->m_nReadIndex = 1;
  std::vector<UCHAR> out;
  EXPECT_EQ(Fill(out), kFillMessage);
  EXPECT_EQ(Shown(out), -1);
  EXPECT_FALSE(Full(1));
}

struct PitchCase {
  ULONG width, height, outputFormat, bitCount, bufferBytes, pitch;
};

TEST(InferOutputPitch, TakesTheAlignedRowThatLeavesTheLeastOfTheBuffer) {
  const PitchCase cases[] = {
      {1918, 1080, family1::kOutputYuy2, 16, 4147200, 3840},          // 3840 (16..256) fits exactly, 4096 does not
      {1918, 1080, family1::kOutputYuy2, 16, 4096 * 1080, 4096},      // room for the 512 and 1024 candidates
      {640, 480, family1::kOutputYuy2, 16, 2048 * 480 + 100, 2048},   // the widest candidate, 1024-aligned
      {640, 480, family1::kOutputYuy2, 16, 1280 * 480 - 1, 1280},     // none fits: the tight row
      {1366, 768, family1::kOutputRgb, 24, 4100 * 768, 4100},         // rows of 4098 bytes rounded up to 4; 4112 does not fit
      {1366, 768, family1::kOutputRgb, 24, 4112 * 768, 4112},         // the 16-byte candidate
      {100, 10, family1::kOutputNv12, 12, 128 * 10 * 3 / 2, 128},     // NV12 needs 3/2 of the luma plane
      {100, 10, family1::kOutputNv12, 12, 112 * 10, 100},             // no candidate leaves room for chroma: tight
      {100, 10, family1::kOutputNv12, 12, 0, 0},                      // nothing to fit
      {0, 10, family1::kOutputYuy2, 16, 4096, 0},
  };
  for (const PitchCase& c : cases)
    EXPECT_EQ(family1::InferOutputPitch(c.width, c.height, c.outputFormat, c.bitCount, c.bufferBytes), c.pitch)
        << c.width << "x" << c.height << " format " << c.outputFormat << " in " << c.bufferBytes << " bytes";
  // The largest image a format may declare: its rows at the 1024-aligned pitch.
  EXPECT_EQ(family1::LargestOutputImage(640, 480, family1::kOutputYuy2, 16), 2048ull * 480);
  EXPECT_EQ(family1::LargestOutputImage(1280, 720, family1::kOutputNv12, 12), 2048ull * 720 * 3 / 2);
  EXPECT_EQ(family1::LargestOutputImage(1920, 1080, family1::kOutputRgb, 32), 8192ull * 1080);
}

}  // namespace
