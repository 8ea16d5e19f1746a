// Family 2's delivery when interrupts are served late and merge, so that halves land that the interrupt routine never
// latches: a second half is joined to the first half taken before it only while the board has not written another
// first half over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/family2/family2_fixture.h"

namespace {

using family2_testing::Family2Board;
using family2_testing::SlotClient;

// A started board whose video channel never runs: the test lands the segments in the DMA blocks itself and latches
// the half as the interrupt routine would, so what lands and what the routine sees come in the test's order alone.
// The parameter is the input's width and height.
class UnseenHalves : public ::testing::TestWithParam<std::pair<ULONG, ULONG>> {
 protected:
  void SetUp() override {
    const auto [width, height] = GetParam();
    sim::family2::BoardConfig config;
    config.input = sim::InputState{true, width, height, false, family2_testing::kInputRate, false};
    machine_ = std::make_unique<Family2Board>(config);
    ASSERT_EQ(machine_->Start(), STATUS_SUCCESS);
    ASSERT_TRUE(machine_->SettleInput(0, width, height));
    device_ = machine_->Device();
    client_ = std::make_unique<SlotClient>(device_, 0, 0);
    // New segment lengths take no first half before a second half has landed.
    LandHalf(false, 0x10);
    Latch(false);
  }
  void TearDown() override {
    client_.reset();
    machine_.reset();
  }

  ULONG Length(ULONG k) const { return device_->m_FrameSegments.Segment[k].Length; }
  // Segment k of the frame whose segments are filled with fill + k lands in block k.
  void Land(ULONG k, UCHAR fill) {
    std::fill(device_->m_pbyVideoBuffer[k], device_->m_pbyVideoBuffer[k] + Length(k), static_cast<UCHAR>(fill + k));
  }
  void LandHalf(bool first, UCHAR fill) {
    for (ULONG k = first ? 0 : 2; k < (first ? 2u : 4u); ++k) Land(k, fill);
  }
  // The interrupt routine latches the half and the channel's work item delivers it, while the board still reports it
  // as the half that landed last.
  void Latch(bool first) {
    machine_->Board().LatchHalfStatus(first);
    device_->m_nLatchedPart[0] = first ? 1 : 0;
    device_->DeliverVideoFrame(0);
  }
  // The client's next full buffer; empty when none is full.
  std::vector<UCHAR> TakeFrame() {
    ULONG frameBytes = 0;
    for (ULONG k = 0; k < family2::kFrameSegmentCount; ++k) frameBytes += Length(k);
    std::vector<UCHAR> bytes;
    family2::FrameBufferState state{};
    if (!client_->TakeFrame(bytes, state, frameBytes)) bytes.clear();
    return bytes;
  }
  // Whether every segment k of `frame` is filled with fill + k.
  bool Whole(const std::vector<UCHAR>& frame, UCHAR fill) const {
    auto at = frame.begin();
    for (ULONG k = 0; k < family2::kFrameSegmentCount; ++k) {
      const auto expected = static_cast<UCHAR>(fill + k);
      if (!std::all_of(at, at + Length(k), [&](UCHAR byte) { return byte == expected; })) return false;
      at += Length(k);
    }
    return true;
  }

  std::unique_ptr<Family2Board> machine_;
  family2::Device* device_ = nullptr;
  std::unique_ptr<SlotClient> client_;
};

// After the first half of frame 0x20 was taken, the segments `unseen` land ({k, f}: segment k of frame f) before the
// interrupt routine runs again, and it latches the second half that landed last.
struct UnseenCase {
  const char* name;
  std::vector<std::pair<ULONG, UCHAR>> unseen;
  bool delivered;  // frame 0x20 reaches the client whole
};

TEST_P(UnseenHalves, ASecondHalfIsJoinedOnlyWhileNoOtherFirstHalfLandedOverTheOneTaken) {
  const UnseenCase cases[] = {
      {"the next frame's halves", {{2, 0x20}, {3, 0x20}, {0, 0x30}, {1, 0x30}, {2, 0x30}, {3, 0x30}}, false},
      {"two more frames' halves",
       {{2, 0x20}, {3, 0x20}, {0, 0x30}, {1, 0x30}, {2, 0x30}, {3, 0x30}, {0, 0x40}, {1, 0x40}, {2, 0x40}, {3, 0x40}},
       false},
      // Blocks 2 and 3 are written again only after block 1: they still hold the frame's own second half.
      {"the next frame's segment 0 alone", {{2, 0x20}, {3, 0x20}, {0, 0x30}}, true},
  };
  for (const UnseenCase& c : cases) {
    SCOPED_TRACE(c.name);
    LandHalf(true, 0x20);
    Latch(true);
    for (const auto& [k, fill] : c.unseen) Land(k, fill);
    Latch(false);
    const std::vector<UCHAR> frame = TakeFrame();
    if (c.delivered) {
      ASSERT_FALSE(frame.empty()) << "the frame was dropped";
      EXPECT_TRUE(Whole(frame, 0x20));
    } else {
      EXPECT_TRUE(frame.empty()) << (Whole(frame, 0x20) ? "a frame was completed" : "a torn frame was completed");
    }
    // The pairing starts again with the next whole frame.
    LandHalf(true, 0x50);
    Latch(true);
    LandHalf(false, 0x50);
    Latch(false);
    const std::vector<UCHAR> next = TakeFrame();
    ASSERT_FALSE(next.empty()) << "the next whole frame was dropped";
    EXPECT_TRUE(Whole(next, 0x50));
  }
}

// The first half of frame 0x20 is latched on time, but its work item runs only after the board has landed the
// frame's second half and begun the next frame with segment 0 (which it does not report): the copy takes segment 0 of
// 0x30 with segment 1 of 0x20. The board reporting a second half as the last to land gives the late copy away, so no
// frame completes from that first half, and the pairing starts again with the next whole frame.
TEST_P(UnseenHalves, AFirstHalfCopiedAfterASecondHalfLandedCompletesNoFrame) {
  LandHalf(true, 0x20);
  LandHalf(false, 0x20);
  Land(0, 0x30);
  machine_->Board().LatchHalfStatus(false);
  device_->m_nLatchedPart[0] = 1;  // latched when the first half landed
  device_->DeliverVideoFrame(0);
  Latch(false);
  const std::vector<UCHAR> frame = TakeFrame();
  EXPECT_TRUE(frame.empty()) << (Whole(frame, 0x20) ? "a frame was completed" : "a torn frame was completed");

  LandHalf(true, 0x50);
  Latch(true);
  LandHalf(false, 0x50);
  Latch(false);
  const std::vector<UCHAR> next = TakeFrame();
  ASSERT_FALSE(next.empty()) << "the next whole frame was dropped";
  EXPECT_TRUE(Whole(next, 0x50));
}

// From 1920 pixels wide the delivery also checks the blocks for stale halves; narrower inputs are paired alike.
INSTANTIATE_TEST_SUITE_P(Inputs, UnseenHalves,
                         ::testing::Values(std::pair<ULONG, ULONG>{1920, 1080}, std::pair<ULONG, ULONG>{640, 480}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
