// Frames from a started family-7 board reach client slots byte for byte at a table of geometries, both halves of a
// pair buffer through one window, field lines doubled with the frame's last two rows repeating the two rows four
// above them; a client that does not take its frames misses only its own.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/pattern/pattern_renderer.h"
#include "sim/pattern/test_picture.h"
#include "tests/family7/family7_fixture.h"

namespace {

using family7_testing::ConfigWith;
using family7_testing::Family7Board;
using family7_testing::Input;
using family7_testing::SlotClient;
using sim::pattern::Layout;
using test_support::WaitUntil;

struct GeometryCase {
  ULONG channel;
  uint32_t width, height;  // lines per field when interlaced
  bool interlaced;
};

// The frame the slot should hold for the board's frame `frame` of `c`: the board's picture, or its field with every
// line doubled and the last two rows repeating rows 2h - 6 and 2h - 5.
std::vector<UCHAR> ExpectedSlotFrame(const GeometryCase& c, uint32_t frame) {
  sim::pattern::PatternRenderer renderer;
  const size_t rowBytes = 2 * c.width;
  renderer.Configure(c.channel, Layout::kYuy2, c.width, c.height, rowBytes * c.height);
  const uint8_t* picture = renderer.Render(frame);
  if (!c.interlaced) return std::vector<UCHAR>(picture, picture + rowBytes * c.height);
  const size_t rows = 2 * c.height;
  std::vector<UCHAR> doubled(rowBytes * rows);
  for (size_t line = 0; line < c.height; ++line) {
    std::memcpy(&doubled[2 * line * rowBytes], picture + line * rowBytes, rowBytes);
    std::memcpy(&doubled[(2 * line + 1) * rowBytes], picture + line * rowBytes, rowBytes);
  }
  std::memcpy(&doubled[(rows - 2) * rowBytes], &doubled[(rows - 6) * rowBytes], 2 * rowBytes);
  return doubled;
}

// The board's frame number, from the stamp of the slot's picture (of its even rows when the lines were doubled).
std::optional<sim::pattern::Stamp> StampOf(const GeometryCase& c, const std::vector<UCHAR>& bytes) {
  const size_t rowBytes = 2 * c.width;
  return sim::pattern::DecodeStamp(bytes.data(), c.width, c.height, (c.interlaced ? 2 : 1) * rowBytes);
}

TEST(Delivery, EachGeometryReachesTheSlotByteForByte) {
  // Both halves of two pairs; at 10 pictures a second, so that a DPC held off on a loaded host still copies a part
  // before the board writes it again.
  const GeometryCase cases[] = {
      {2, 1920, 1080, false}, {3, 1280, 720, false}, {6, 1920, 540, true}, {7, 720, 576, false}};
  sim::family7::BoardConfig config = ConfigWith();
  for (const GeometryCase& c : cases) {
    config.inputs[c.channel] = Input(c.width, c.height, c.interlaced);
    config.inputs[c.channel].rate = 10;
  }
  Family7Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family7::Device* device = machine.Device();
  std::vector<std::unique_ptr<SlotClient>> clients;
  for (const GeometryCase& c : cases) {
    clients.push_back(std::make_unique<SlotClient>(device, c.channel, c.channel));
    device->StartVideoChannel(c.channel);
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const GeometryCase& c = cases[i];
    SCOPED_TRACE("channel " + std::to_string(c.channel));
    ASSERT_TRUE(machine.AwaitTaken(c.channel, c.width, c.height, c.interlaced));
    const ULONG slotBytes = 2 * c.width * c.height * (c.interlaced ? 2 : 1);
    // The first two frames may have been cut at the geometry the channel had before its input was taken.
    for (int received = 0; received < 4; ++received) {
      std::vector<UCHAR> bytes;
      forms::FrameBufferState state{};
      ASSERT_TRUE(WaitUntil([&] { return clients[i]->TakeFrame(bytes, state, slotBytes); })) << "no frame";
      if (received < 2) continue;
      const std::optional<sim::pattern::Stamp> stamp = StampOf(c, bytes);
      ASSERT_TRUE(stamp.has_value());
      EXPECT_EQ(stamp->channel, c.channel) << "a frame of another channel";
      EXPECT_TRUE(bytes == ExpectedSlotFrame(c, stamp->frame)) << "frame " << stamp->frame << " is not whole";
    }
  }
  for (const GeometryCase& c : cases) device->StopVideoChannel(c.channel);
  clients.clear();
  EXPECT_EQ(machine.Board().DmaErrors(), 0u);
}

// Client 0 never takes its frame; client 1 of the same channel goes on getting whole frames.
TEST(Delivery, AClientThatTakesNoFramesMissesOnlyItsOwn) {
  constexpr ULONG ch = 1;
  constexpr ULONG kFrameBytes = 2 * 1280 * 720;
  Family7Board machine;
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family7::Device* device = machine.Device();
  SlotClient stalled(device, ch, 0);
  SlotClient reader(device, ch, 1);
  device->StartVideoChannel(ch);
  ASSERT_TRUE(machine.AwaitTaken(ch, 1280, 720));
  const GeometryCase c{ch, 1280, 720, false};
  int whole = 0;
  std::vector<UCHAR> bytes;
  forms::FrameBufferState state{};
  ASSERT_TRUE(WaitUntil([&] {
    if (!reader.TakeFrame(bytes, state, kFrameBytes)) return false;
    const std::optional<sim::pattern::Stamp> stamp = StampOf(c, bytes);
    if (stamp.has_value() && bytes == ExpectedSlotFrame(c, stamp->frame)) ++whole;
    return whole >= 3;
  }));
  EXPECT_EQ(device->m_VideoSlots[ch].States[0][0].Full, 1u);
  device->StopVideoChannel(ch);
}

}  // namespace
