// Frames from a started family-6 board reach client slots byte for byte from both halves of a pair buffer, each
// channel at its own geometry: channel 2k's frames from the buffer's first half and 2k + 1's from its second, through
// the one window of the pair.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/pattern/pattern_renderer.h"
#include "sim/pattern/test_picture.h"
#include "tests/family6/family6_fixture.h"

namespace {

using family6_testing::ConfigWith;
using family6_testing::Family6Board;
using family6_testing::Input;
using family6_testing::SlotClient;
using sim::pattern::Layout;
using test_support::WaitUntil;

struct GeometryCase {
  ULONG channel;
  uint32_t width, height;  // lines per field when interlaced
  bool interlaced;
};

// Frame `frame` as the board sent it, or its first part joined to the next frame's second part: the delivery joins
// them when a late copy missed the second part of the frame it took the first part of, as the board's design has it.
bool IsBoardFrame(sim::pattern::PatternRenderer& renderer, uint32_t frame, const std::vector<UCHAR>& bytes,
                  ULONG frameBytes, ULONG firstLength) {
  if (std::memcmp(renderer.Render(frame), bytes.data(), frameBytes) == 0) return true;
  if (std::memcmp(renderer.Render(frame), bytes.data(), firstLength) != 0) return false;
  return std::memcmp(renderer.Render(frame + 1) + firstLength, bytes.data() + firstLength,
                     frameBytes - firstLength) == 0;
}

TEST(Capture, BothHalvesOfAPairDeliverTheirOwnFramesByteForByte) {
  // Two pairs, the largest frame the family takes among them. At 10 pictures a second, so that a DPC held off on a
  // loaded host still copies a part before the board writes it again.
  const GeometryCase cases[] = {
      {2, 1920, 1200, false}, {3, 1280, 720, false}, {6, 1920, 540, true}, {7, 720, 576, false}};
  sim::family6::BoardConfig config = ConfigWith();
  for (const GeometryCase& c : cases) {
    config.inputs[c.channel] = Input(c.width, c.height, c.interlaced);
    config.inputs[c.channel].rate = 10;
  }
  Family6Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family6::Device* device = machine.Device();
  std::vector<std::unique_ptr<SlotClient>> clients;
  for (const GeometryCase& c : cases) {
    ASSERT_TRUE(machine.AwaitTaken(c.channel, c.width, c.height, c.interlaced));
    clients.push_back(std::make_unique<SlotClient>(device, c.channel, c.channel));
    device->StartVideoChannel(c.channel);
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const GeometryCase& c = cases[i];
    SCOPED_TRACE("channel " + std::to_string(c.channel));
    const ULONG frameBytes = 2 * c.width * c.height;
    sim::pattern::PatternRenderer renderer;
    renderer.Configure(c.channel, Layout::kYuy2, c.width, c.height, frameBytes);
    for (int received = 0; received < 2; ++received) {
      std::vector<UCHAR> bytes;
      family6::FrameBufferState state{};
      ASSERT_TRUE(WaitUntil([&] { return clients[i]->TakeFrame(bytes, state, frameBytes); })) << "no frame";
      EXPECT_EQ(state.InputWidth, c.width);
      EXPECT_EQ(state.InputHeight, c.height);
      EXPECT_EQ(state.Interlaced, c.interlaced ? 1u : 0u);
      const std::optional<sim::pattern::Stamp> stamp =
          sim::pattern::DecodeStamp(bytes.data(), c.width, c.height, 2 * c.width);
      ASSERT_TRUE(stamp.has_value());
      EXPECT_EQ(stamp->channel, c.channel) << "a frame of another channel";
      const ULONG firstLength = LoadShared(device->m_FrameSplit[c.channel].FirstLength);
      EXPECT_TRUE(IsBoardFrame(renderer, stamp->frame, bytes, frameBytes, firstLength))
          << "frame " << stamp->frame << " is not the board's whole frame";
    }
  }
  for (const GeometryCase& c : cases) device->StopVideoChannel(c.channel);
  clients.clear();
  EXPECT_EQ(machine.Board().DmaErrors(), 0u);
}

}  // namespace
