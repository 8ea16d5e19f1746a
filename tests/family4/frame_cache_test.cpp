// Board family 4's pin at a fixed frame rate, its frames made by the family's fill from entries of its client slot:
// a pass that finds no new entry sends the last frame again, byte for byte; a pass after a message frame, or before
// any frame was made, sends nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "driver/common/ks_guids.h"
#include "driver/families/f4/video/video_filter.h"
#include "driver/families/f4/video/video_pin.h"
#include "driver/forms/device/frame_split.h"
#include "tests/forms/filter_rig.h"

namespace {

using Bytes = std::vector<UCHAR>;

constexpr ULONG kCapture = 0;
constexpr LONG kWidth = 128, kHeight = 32;
constexpr ULONG kFrameBytes = 2 * kWidth * kHeight;

// The frame Deliver(seed) puts in the slot, its two parts end to end.
Bytes DeliveredFrame(UCHAR seed) {
  const forms::FrameSplit split = forms::SplitFrame(0, 0, kWidth, kHeight);
  Bytes frame;
  for (ULONG i = 0; i < split.FirstLength; ++i) frame.push_back(static_cast<UCHAR>(seed + i * 3));
  for (ULONG i = 0; i < split.SecondLength; ++i) frame.push_back(static_cast<UCHAR>(seed + i * 5));
  return frame;
}

// What one pass delivered.
struct Pass {
  ULONG used;
  BOOLEAN terminate;
  Bytes bytes;
};

// A YUY2 128 x 32 capture pin of channel 0, running at a fixed rate on a board context without a board.
class CachedPin {
 public:
  CachedPin() {
    rig_->device.m_nVideoChannels = 2;
    rig_->device.m_bHwProcAmp = 1;  // the board applies the picture controls: frames pass unchanged
    pin_ = rig_->AddPin(kCapture, form_rig::MakeConnection(kWidth, kHeight, ks_guids::kFourccYuy2, 16));
    EXPECT_NE(pin_, nullptr);
    rig_->filter->m_bTimerMode = 1;
    EXPECT_EQ(rig_->Step(kCapture, KSSTATE_RUN), STATUS_SUCCESS);
  }

  // The board delivers a frame into the pin's slot: both parts at the 128 x 32 split, bytes from `seed`.
  void Deliver(UCHAR seed) {
    family4::Device& device = rig_->device;
    const ULONG slot = static_cast<ULONG>(pin_->VideoInfoIndex);
    family4::VideoSlots& slots = device.m_VideoSlots[0];
    const ULONG b = static_cast<ULONG>(slots.WriteIndex[slot]);
    const forms::FrameSplit split = forms::SplitFrame(0, 0, kWidth, kHeight);
    for (ULONG i = 0; i < split.FirstLength; ++i) slots.Buffers[slot][b][i] = static_cast<UCHAR>(seed + i * 3);
    for (ULONG i = 0; i < split.SecondLength; ++i) slots.SecondPartBuffers[slot][b][i] = static_cast<UCHAR>(seed + i * 5);
    slots.PartLengths[slot][b][0] = split.FirstLength;
    slots.PartLengths[slot][b][1] = split.SecondLength;
    slots.States[slot][b] = family4::FrameBufferState{};
    slots.States[slot][b].InputWidth = kWidth;
    slots.States[slot][b].InputHeight = kHeight;
    slots.States[slot][b].Full = 1;
    slots.WriteIndex[slot] = static_cast<LONG>((b + 1) % family4::kCaptureBuffersPerSlot);
  }
  void SetNoSignal(bool noSignal) { rig_->device.m_bNoSignal[0] = noSignal ? 1 : 0; }

  Pass Process() {
    Bytes buffer(kFrameBytes, 0xEE);
    KSPROCESSPIN processPin{};
    processPin.Data = buffer.data();
    processPin.BytesAvailable = kFrameBytes;
    EXPECT_EQ(pin_->Process(&processPin, 0), STATUS_SUCCESS);
    return {processPin.BytesUsed, processPin.Terminate, buffer};
  }

 private:
  std::unique_ptr<form_rig::FilterRig<family4::VideoFamily>> rig_ =
      std::make_unique<form_rig::FilterRig<family4::VideoFamily>>();
  family4::CVideoCapturePin* pin_ = nullptr;
};

TEST(FrameCache, AStalledBoardsLastFrameIsSentAgainUntilAMessageFrame) {
  CachedPin pin;
  pin.SetNoSignal(false);
  pin.Deliver(1);
  const Pass first = pin.Process();
  ASSERT_EQ(first.used, kFrameBytes);
  ASSERT_TRUE(first.bytes == DeliveredFrame(1));
  for (int pass = 0; pass < 3; ++pass) {
    const Pass again = pin.Process();
    EXPECT_EQ(again.used, kFrameBytes);
    EXPECT_TRUE(again.terminate);
    EXPECT_TRUE(again.bytes == first.bytes) << "pass " << pass;
  }
  pin.Deliver(2);
  const Pass second = pin.Process();
  ASSERT_TRUE(second.bytes == DeliveredFrame(2));
  EXPECT_TRUE(pin.Process().bytes == second.bytes);

  // A channel without signal: a message frame, after which nothing is sent again until a new frame was made.
  pin.SetNoSignal(true);
  EXPECT_TRUE(pin.Process().terminate);
  pin.SetNoSignal(false);
  const Pass empty = pin.Process();
  EXPECT_EQ(empty.used, 0u);
  EXPECT_FALSE(empty.terminate);
  pin.Deliver(3);
  const Pass third = pin.Process();
  EXPECT_TRUE(pin.Process().bytes == third.bytes);
}

// Before the fill has made any frame (the board's first parts never came, say) a fixed-rate pass has nothing to send:
// never the pin's work buffer, never a capture buffer's unwritten bytes.
TEST(FrameCache, NothingIsSentBeforeTheFirstFrame) {
  CachedPin pin;
  pin.SetNoSignal(false);
  for (int pass = 0; pass < 4; ++pass) {
    const Pass empty = pin.Process();
    EXPECT_EQ(empty.used, 0u);
    EXPECT_FALSE(empty.terminate);
    EXPECT_EQ(empty.bytes, Bytes(kFrameBytes, 0xEE));
  }
}

}  // namespace
