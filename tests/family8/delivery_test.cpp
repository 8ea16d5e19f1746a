// Frames from a started family-8 board reach client slots byte for byte at a table of geometries and transports,
// both halves of a pair buffer through one window, the parts cut at whole lines four lines short of the board's part
// boundary; a slot taken between a frame's two parts gets none of that frame; an input the cut cannot serve shows as
// no signal.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/common/shared_word.h"
#include "driver/forms/device/frame_split.h"
#include "sim/pattern/pattern_renderer.h"
#include "sim/pattern/test_picture.h"
#include "tests/family8/family8_fixture.h"

namespace {

using family8_testing::ConfigWith;
using family8_testing::Family8Board;
using family8_testing::Input;
using family8_testing::SlotClient;
using sim::pattern::Layout;
using test_support::WaitUntil;

struct GeometryCase {
  ULONG channel;
  uint32_t width, height;  // lines per field when interlaced
  bool interlaced;
};

std::vector<UCHAR> ExpectedFrame(const GeometryCase& c, uint32_t frame) {
  sim::pattern::PatternRenderer renderer;
  const size_t rowBytes = 2 * c.width;
  renderer.Configure(c.channel, Layout::kYuy2, c.width, c.height, rowBytes * c.height);
  const uint8_t* picture = renderer.Render(frame);
  return std::vector<UCHAR>(picture, picture + rowBytes * c.height);
}

TEST(Delivery, EachGeometryReachesTheSlotByteForByte) {
  // Both halves of two pairs, a field among them (copied as the board wrote it); at 10 pictures a second, so that a
  // work item held off on a loaded host still copies a part before the board writes it again.
  const GeometryCase cases[] = {
      {2, 1920, 1080, false}, {3, 1280, 720, false}, {6, 1920, 540, true}, {7, 720, 240, true}};
  sim::family8::BoardConfig config = ConfigWith();
  for (const GeometryCase& c : cases) {
    config.inputs[c.channel] = Input(c.width, c.height, c.interlaced);
    config.inputs[c.channel].rate = 10;
  }
  Family8Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family8::Device* device = machine.Device();
  std::vector<std::unique_ptr<SlotClient>> clients;
  for (const GeometryCase& c : cases) {
    clients.push_back(std::make_unique<SlotClient>(device, c.channel, c.channel));
    device->StartVideoChannel(c.channel);
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const GeometryCase& c = cases[i];
    SCOPED_TRACE("channel " + std::to_string(c.channel));
    ASSERT_TRUE(machine.AwaitTaken(c.channel, c.width, c.height, c.interlaced));
    const ULONG frameBytes = 2 * c.width * c.height;
    for (int received = 0; received < 3; ++received) {
      std::vector<UCHAR> bytes;
      forms::FrameBufferState state{};
      ASSERT_TRUE(WaitUntil([&] { return clients[i]->TakeFrame(bytes, state, frameBytes); })) << "no frame";
      EXPECT_EQ(state.InputWidth, c.width);
      EXPECT_EQ(state.InputHeight, c.height);
      const std::optional<sim::pattern::Stamp> stamp =
          sim::pattern::DecodeStamp(bytes.data(), c.width, c.height, 2 * c.width);
      ASSERT_TRUE(stamp.has_value());
      EXPECT_EQ(stamp->channel, c.channel) << "a frame of another channel";
      EXPECT_TRUE(bytes == ExpectedFrame(c, stamp->frame)) << "frame " << stamp->frame << " is not whole";
    }
  }
  for (const GeometryCase& c : cases) device->StopVideoChannel(c.channel);
  clients.clear();
  EXPECT_EQ(machine.Board().DmaErrors(), 0u);
}

// In the 12-bit transport the slot holds the board's bytes as they landed: 1.5 bytes a pixel, 545 lines from the
// second part behind 535 from the first.
TEST(Delivery, TheTwelveBitTransportIsCutAtItsOwnLines) {
  constexpr ULONG ch = 4;
  sim::family8::BoardConfig config = ConfigWith(Input(1920, 1080), 1);
  config.inputs[ch].rate = 10;
  Family8Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family8::Device* device = machine.Device();
  SlotClient client(device, ch, 0);
  device->StartVideoChannel(ch);
  ASSERT_TRUE(machine.AwaitTaken(ch, 1920, 1080));
  EXPECT_EQ(device->m_FrameSplit[ch].FirstLength, 0x17B800u);
  constexpr ULONG kFrameBytes = 1920 * 1080 * 12 / 8;
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(ch, Layout::kPacked12, 1920, 1080, kFrameBytes);
  for (int received = 0; received < 3; ++received) {
    std::vector<UCHAR> bytes;
    forms::FrameBufferState state{};
    ASSERT_TRUE(WaitUntil([&] { return client.TakeFrame(bytes, state, kFrameBytes); }));
    bool matched = false;
    for (uint32_t frame = 0; frame < 100 && !matched; ++frame) {
      const uint8_t* picture = renderer.Render(frame);
      matched = std::memcmp(bytes.data(), picture, kFrameBytes) == 0;
    }
    EXPECT_TRUE(matched) << "not a whole frame of the board";
  }
  device->StopVideoChannel(ch);
}

// The parts' check words at 1920 x 1080 sit on the second line of each cut: 3840 and (535 + 1) x 3840 bytes into the
// area. A first part that still holds the word is stale and copies nothing; a second part of another frame than the
// first resynchronises without marking the area. Driven by hand on a channel the board does not write.
TEST(Delivery, StaleAndMismatchedPartsAreRefusedAtTheCutsCheckWords) {
  constexpr ULONG ch = 1;
  constexpr size_t kFirstCheck = 3840;
  constexpr size_t kSecondCheck = 536 * 3840;
  constexpr size_t kFirstPartBytes = 535 * 3840;
  Family8Board machine(ConfigWith(Input(1920, 1080)));
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family8::Device* device = machine.Device();
  ASSERT_TRUE(machine.AwaitTaken(ch, 1920, 1080));
  SlotClient client(device, ch, 0);
  PUCHAR area = device->m_pbyVideoBuffer[ch];
  std::memset(area, 0x11, 1920 * 1080 * 2);
  const auto word = [&](size_t offset) {
    ULONG value;
    std::memcpy(&value, area + offset, sizeof value);
    return value;
  };
  const auto land = [&](bool first, LONG sequence) {
    StoreShared(device->m_nLatchedPart[ch], first ? 1 : 0);
    StoreShared(device->m_nLatchedSequence[ch], sequence);
    return device->DeliverVideoFrame(ch);
  };

  ASSERT_EQ(land(true, 7), 0);
  EXPECT_EQ(word(kFirstCheck), forms::kFrameSentinel);
  const PUCHAR buffer = device->m_VideoSlots[ch].Buffers[0][0];
  EXPECT_EQ(buffer[kFirstPartBytes - 1], 0x11) << "lines 0 to 534 copied";
  EXPECT_EQ(buffer[kFirstPartBytes], 0) << "nothing beyond them";

  EXPECT_EQ(land(true, 8), -1) << "the first part was not written again";
  EXPECT_EQ(LoadShared(device->m_bFirstPartSeen[ch]), 0);
  EXPECT_NE(word(kSecondCheck), forms::kFrameSentinel);

  std::memset(area, 0x22, kFirstCheck + 4);
  ASSERT_EQ(land(true, 9), 0);
  EXPECT_EQ(land(false, 10), -1) << "a second part of another frame";
  EXPECT_EQ(LoadShared(device->m_bResync[ch]), 1);
  EXPECT_NE(word(kSecondCheck), forms::kFrameSentinel) << "not marked on a sequence mismatch";
  EXPECT_EQ(LoadShared(device->m_VideoSlots[ch].States[0][0].Full), 0u);
}

// A zero size with the signal bit set gives no cut: the channel shows no signal and nothing is delivered.
TEST(Delivery, AnInputTheCutCannotServeShowsNoSignal) {
  constexpr ULONG ch = 1;
  Family8Board machine;
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family8::Device* device = machine.Device();
  ASSERT_TRUE(machine.AwaitTaken(ch, 1280, 720));
  for (const auto& [width, height] : {std::pair{0u, 720u}, std::pair{1280u, 0u}, std::pair{1280u, 4u}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    machine.Board().SetInput(ch, Input(width, height));
    EXPECT_TRUE(WaitUntil([&] { return LoadShared(device->m_bNoSignal[ch]) == 1; }));
    EXPECT_FALSE(device->AcceptsInput(width, height, 0));
  }
  EXPECT_FALSE(device->AcceptsInput(1920, 1081, 0));
  EXPECT_FALSE(device->AcceptsInput(1920, 541, 1));
  EXPECT_TRUE(device->AcceptsInput(1280, 540, 1));
  EXPECT_FALSE(device->AcceptsInputAtStart(1280, 540, 1)) << "a start takes only the three known fields";
  EXPECT_TRUE(device->AcceptsInputAtStart(720, 288, 1));
}

}  // namespace
