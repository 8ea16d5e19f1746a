// Frames from a started family-9 board reach client slots byte for byte in each transport, each channel from its own
// block, the second part right behind the first; the two-input model takes the status bits of its own inputs only
// and still acknowledges every bit; and an input whose frame does not fit a block in front of its audio reserve, or
// that has no picture, shows as no signal while the board writes nothing out of place.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/common/shared_word.h"
#include "sim/family9/registers.h"
#include "sim/pattern/pattern_renderer.h"
#include "sim/pattern/test_picture.h"
#include "tests/family9/family9_fixture.h"
#include "tests/support/interrupt_acknowledge.h"

namespace {

using family9_testing::ConfigWith;
using family9_testing::Family9Board;
using family9_testing::Input;
using family9_testing::kDual;
using family9_testing::kQuad;
using family9_testing::SlotClient;
using sim::pattern::Layout;
using test_support::WaitUntil;
namespace simreg = sim::family9::reg;

struct GeometryCase {
  ULONG channel;
  uint32_t width, height;  // lines per field when interlaced
  bool interlaced;
};

struct BoardCase {
  uint8_t transport;
  uint16_t deviceId;
  std::vector<GeometryCase> inputs;
};

constexpr Layout LayoutOf(uint8_t transport) {
  return transport == 0 ? Layout::kYuy2 : transport == 1 ? Layout::kPacked12 : Layout::kPacked10Cycles;
}

// Whether `bytes` is a whole frame of the board's test picture on channel c.channel: in YUY2 the frame its stamp
// names, in a packed transport one of the first frames (which carry no stamp that can be read directly).
bool IsWholeFrame(const std::vector<UCHAR>& bytes, uint8_t transport, const GeometryCase& c) {
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(c.channel, LayoutOf(transport), c.width, c.height, bytes.size());
  if (transport == 0) {
    const std::optional<sim::pattern::Stamp> stamp =
        sim::pattern::DecodeStamp(bytes.data(), c.width, c.height, 2 * c.width);
    if (!stamp || stamp->channel != c.channel) return false;
    return std::memcmp(bytes.data(), renderer.Render(stamp->frame), bytes.size()) == 0;
  }
  for (uint32_t frame = 0; frame < 200; ++frame)
    if (std::memcmp(bytes.data(), renderer.Render(frame), bytes.size()) == 0) return true;
  return false;
}

TEST(Delivery, EachTransportsFramesReachTheSlotByteForByte) {
  // 1920 x 1200 fits a block in the packed transports only; a field is copied as the board wrote it. At 10 pictures
  // a second, so that a work item held off on a loaded host still copies a part before the board writes it again.
  const BoardCase boards[] = {
      {0, kQuad, {{0, 1920, 1080, false}, {1, 1280, 720, false}, {3, 720, 240, true}}},
      {1, kDual, {{0, 1920, 1200, false}, {1, 1920, 540, true}}},
      {2, kQuad, {{2, 1920, 1200, false}, {3, 1280, 720, false}}},
  };
  for (const BoardCase& board : boards) {
    SCOPED_TRACE("transport " + std::to_string(board.transport));
    sim::family9::BoardConfig config = ConfigWith(Input(1280, 720), board.transport, board.deviceId);
    for (const GeometryCase& c : board.inputs) {
      config.inputs[c.channel] = Input(c.width, c.height, c.interlaced);
      config.inputs[c.channel].rate = 10;
    }
    Family9Board machine(config);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family9::Device* device = machine.Device();
    std::vector<std::unique_ptr<SlotClient>> clients;
    for (const GeometryCase& c : board.inputs) {
      clients.push_back(std::make_unique<SlotClient>(device, c.channel, 5));
      device->StartVideoChannel(c.channel);
    }
    for (size_t i = 0; i < board.inputs.size(); ++i) {
      const GeometryCase& c = board.inputs[i];
      SCOPED_TRACE("channel " + std::to_string(c.channel));
      ASSERT_TRUE(machine.AwaitTaken(c.channel, c.width, c.height, c.interlaced));
      const ULONG frameBytes =
          static_cast<ULONG>(sim::pattern::FrameBytes(LayoutOf(board.transport), c.width, c.height));
      for (int received = 0; received < 3; ++received) {
        std::vector<UCHAR> bytes;
        forms::FrameBufferState state{};
        ASSERT_TRUE(WaitUntil([&] { return clients[i]->TakeFrame(bytes, state, frameBytes); })) << "no frame";
        EXPECT_EQ(state.InputWidth, c.width);
        EXPECT_EQ(state.InputHeight, c.height);
        EXPECT_EQ(state.Interlaced, c.interlaced ? 1u : 0u);
        EXPECT_TRUE(IsWholeFrame(bytes, board.transport, c)) << "not a whole frame of the channel";
      }
    }
    for (const GeometryCase& c : board.inputs) device->StopVideoChannel(c.channel);
    clients.clear();
    EXPECT_EQ(machine.Board().DmaErrors(), 0u);
  }
}

// On the two-input model the routine takes no part of inputs 2 and 3 (it never reads their part status) and
// acknowledges their bits and those of the audio sources with the rest, so that the line drops.
TEST(Interrupt, TheTwoInputModelTakesOnlyItsOwnInputsAndAcknowledgesEveryBit) {
  Family9Board machine(ConfigWith(Input(1280, 720), 0, kDual));
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  machine.Board().TraceRegisters(true);
  test_support::ExpectEveryStatusBitReadIsAcknowledged(
      machine, test_support::AcknowledgeCase{"inputs 2 and 3 and the audio bits", 0, 0x1F0C, 0});
  for (const sim::RegisterAccess& access : machine.Board().TakeTrace()) {
    EXPECT_FALSE(!access.write && (access.offset == simreg::VideoPartStatus(2) ||
                                   access.offset == simreg::VideoPartStatus(3)))
        << "a part of an input the model lacks";
  }
}

// Progressive up to 1920 x 1200 and the three fields, as far as the frame fits a block in front of its 40,960-byte
// audio reserve (4,153,344 bytes) in the board's transport; a size of 0 is no picture.
TEST(InputRule, AnInputIsTakenOnlyWhenItsFrameFitsTheBlock) {
  const struct {
    uint32_t width, height;
    bool interlaced;
    bool taken[3];  // in transports 0, 1 and 2
  } cases[] = {
      {1920, 1080, false, {true, true, true}},     // 4,147,200 bytes of YUY2: fits
      {1680, 1050, false, {true, true, true}},
      {1920, 1200, false, {false, true, true}},    // 4,608,000 bytes of YUY2: the board would cut it short
      {1728, 1200, false, {true, true, true}},     // 4,147,200 bytes of YUY2
      {1736, 1200, false, {false, true, true}},    // 4,166,400 bytes of YUY2
      {1921, 1080, false, {false, false, false}},
      {1920, 1201, false, {false, false, false}},
      {1920, 540, true, {true, true, true}},
      {720, 288, true, {true, true, true}},
      {720, 240, true, {true, true, true}},
      {1280, 540, true, {false, false, false}},
      {0, 720, false, {false, false, false}},
      {1280, 0, false, {false, false, false}},
  };
  auto device = std::make_unique<family9::Device>();
  for (const auto& c : cases) {
    for (uint8_t transport = 0; transport < 3; ++transport) {
      device->m_nTransport = transport;
      EXPECT_EQ(device->AcceptsInput(c.width, c.height, c.interlaced ? 1 : 0), c.taken[transport])
          << c.width << " x " << c.height << (c.interlaced ? " field" : "") << " in transport " << int{transport};
    }
  }
}

// A YUY2 board whose input turns 1920 x 1200 shows no signal on it and copies nothing, and the board, cut at its
// reserve, writes nothing past it; the input taken again once it fits. A size of 0 with the signal bit set likewise.
TEST(InputRule, AnInputThatDoesNotFitShowsNoSignalOnTheRunningBoard) {
  constexpr ULONG ch = 1;
  Family9Board machine(ConfigWith(Input(1280, 720)));
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family9::Device* device = machine.Device();
  SlotClient client(device, ch, 0);
  device->StartVideoChannel(ch);
  ASSERT_TRUE(machine.AwaitTaken(ch, 1280, 720));
  for (const auto& [width, height] : {std::pair{1920u, 1200u}, std::pair{0u, 720u}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    machine.Board().SetInput(ch, Input(width, height));
    ASSERT_TRUE(WaitUntil([&] { return LoadShared(device->m_bNoSignal[ch]) == 1; }));
    std::vector<UCHAR> bytes;
    forms::FrameBufferState state{};
    while (client.TakeFrame(bytes, state, 16)) {
    }
    // Three checks of the input later it is still refused and no frame has come.
    machine.Board().TraceRegisters(true);
    size_t sizeReads = 0;
    ASSERT_TRUE(WaitUntil([&] {
      for (const sim::RegisterAccess& access : machine.Board().TakeTrace())
        sizeReads += !access.write && access.offset == simreg::InputSize(ch) ? 1 : 0;
      return sizeReads >= 3;
    }));
    machine.Board().TraceRegisters(false);
    EXPECT_EQ(LoadShared(device->m_bNoSignal[ch]), 1);
    EXPECT_FALSE(client.TakeFrame(bytes, state, 16));
    EXPECT_EQ(LoadShared(device->m_ChannelFormat[ch][0].InputWidth), 1280u) << "the refused size is not stored";
  }
  ASSERT_TRUE(machine.SettleInput(ch, 1680, 1050));
  device->StopVideoChannel(ch);
  EXPECT_EQ(machine.Board().DmaErrors(), 0u);
}

}  // namespace
