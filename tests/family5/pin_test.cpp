// Family 5's video pin as an application runs it: YUY2 at the input's own size, up to 2560 x 1440, delivers the
// board's frames byte for byte through the family's work frames and reference copy; RGB at a positive height is
// bottom-up.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "driver/families/f5/video/family5_ranges.h"
#include "sim/pattern/pattern_renderer.h"
#include "sim/pattern/test_picture.h"
#include "tests/family5/family5_fixture.h"
#include "tests/family5/filter_client.h"

namespace {

using family5_testing::ConfigWith;
using family5_testing::Factories;
using family5_testing::Family5Board;
using family5_testing::Input;
using family5_testing::OpenFilter;
using family5_testing::RunningPin;
using test_support::WaitUntil;

constexpr ULONG kCapturePin = 0;

// The board writes a frame's first part again one frame period after it signalled it, and the delivery copies the
// part as it then finds it (it has no check that a part stayed intact). At 10 frames a second a work item held off on
// a loaded host never comes that late, so every frame read is one whole frame of the board.
sim::InputState SlowInput(uint32_t width, uint32_t height) {
  sim::InputState input = Input(width, height);
  input.rate = 10;
  return input;
}

TEST(VideoPin, Yuy2AtTheInputsSizeIsTheBoardsFrameByteForByte) {
  const struct {
    ULONG row;  // of the family's list
    uint32_t width, height;
  } cases[] = {{0, 1920, 1080}, {5, 2560, 1440}};
  sim::family5::BoardConfig config = ConfigWith(SlowInput(1920, 1080));
  config.inputs[1] = SlowInput(2560, 1440);
  Family5Board machine(config, Factories::kFamily);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family5::Device* device = machine.Device();
  for (ULONG ch = 0; ch < 2; ++ch) {
    const auto& c = cases[ch];
    SCOPED_TRACE("channel " + std::to_string(ch));
    ASSERT_TRUE(machine.AwaitTaken(ch, c.width, c.height));
    OpenFilter filter(device, ch);
    ASSERT_EQ(filter.Status(), STATUS_SUCCESS);
    RunningPin pin(filter, kCapturePin, family5::VideoDataRanges.Ranges[c.row]);
    ASSERT_TRUE(pin.Running());
    const uint32_t frameBytes = 2 * c.width * c.height;
    sim::pattern::PatternRenderer renderer;
    renderer.Configure(ch, sim::pattern::Layout::kYuy2, c.width, c.height, frameBytes);
    std::vector<uint8_t> frame;
    for (int received = 0; received < 2; ++received) {
      ASSERT_EQ(pin.ReadFrame(frame, frameBytes), frameBytes);
      const std::optional<sim::pattern::Stamp> stamp =
          sim::pattern::DecodeStamp(frame.data(), c.width, c.height, 2 * c.width);
      ASSERT_TRUE(stamp.has_value()) << "a message frame, not a picture";
      EXPECT_EQ(stamp->channel, ch);
      const uint8_t* expected = renderer.Render(stamp->frame);
      size_t at = 0;
      while (at < frameBytes && expected[at] == frame[at]) ++at;
      EXPECT_EQ(at, frameBytes) << "frame " << stamp->frame << " differs from row " << at / (2 * c.width) << " byte "
                                << at % (2 * c.width);
    }
  }
}


// RGB32 and RGB24 at a positive height are bottom-up: the picture's top rows, with the stamp, are the buffer's last.
// On channel 1 the stamp's channel cells read 1, 0, 0, 0 (white then black), which no bar of the picture shows.
TEST(VideoPin, RgbAtAPositiveHeightIsBottomUp) {
  constexpr ULONG ch = 1;
  constexpr uint32_t kWidth = 1920, kHeight = 1080;
  const struct {
    ULONG row;  // of the family's list: 1920 x 1080 at 60
    uint32_t bytesPerPixel;
  } cases[] = {{88, 4}, {113, 3}};
  Family5Board machine(ConfigWith(SlowInput(kWidth, kHeight)), Factories::kFamily);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family5::Device* device = machine.Device();
  ASSERT_TRUE(machine.AwaitTaken(ch, kWidth, kHeight));
  for (const auto& c : cases) {
    SCOPED_TRACE("bytes per pixel " + std::to_string(c.bytesPerPixel));
    OpenFilter filter(device, ch);
    ASSERT_EQ(filter.Status(), STATUS_SUCCESS);
    RunningPin pin(filter, kCapturePin, family5::VideoDataRanges.Ranges[c.row]);
    ASSERT_TRUE(pin.Running());
    const uint32_t stride = kWidth * c.bytesPerPixel;
    std::vector<uint8_t> frame;
    ASSERT_EQ(pin.ReadFrame(frame, stride * kHeight), stride * kHeight);
    // The brightness of the centre of stamp cell `cell` as the buffer row holding picture row 4 shows it.
    const auto brightness = [&](uint32_t bufferRow, uint32_t cell) {
      const uint8_t* pixel = frame.data() + bufferRow * stride + (cell * 8 + 4) * c.bytesPerPixel;
      return (pixel[0] + pixel[1] + pixel[2]) / 3;
    };
    const uint32_t bottomUpRow = kHeight - 1 - 4;
    EXPECT_GT(brightness(bottomUpRow, 32), 200) << "the channel's first cell is not white near the buffer's end";
    EXPECT_LT(brightness(bottomUpRow, 33), 40) << "the channel's second cell is not black near the buffer's end";
    EXPECT_FALSE(brightness(4, 32) > 200 && brightness(4, 33) < 40) << "the stamp is at the buffer's start";
  }
}

}  // namespace
