// The family-8 board with its memory laid out in channel pairs as the family's driver lays it out: each of its eight
// inputs' frames in two parts at the start of the input's half of its pair's buffer, the pair reached through one
// window, in each transport's layout, no audio; its control, identity and picture-control registers; and frames cut
// at 1920 x 1080 inside the channel's half.
#include <gtest/gtest.h>

#include <vector>

#include "sim/family8/board8.h"
#include "sim/family8/registers.h"
#include "sim/pattern/packed_layouts.h"
#include "sim/pattern/pattern_renderer.h"
#include "sim/product_line.h"
#include "tests/sim/board_on_bus.h"
#include "tests/sim/bus_log.h"
#include "tests/sim/fake_bus.h"

namespace {

namespace reg = sim::family8::reg;
using sim::pattern::Layout;
using sim_test::BusEvent;
using sim_test::DeviceAddress;
using sim_test::VideoPart;

constexpr uint64_t kPairBytes = 2 * uint64_t{reg::kAreaBytes};
constexpr uint64_t PairBusAddress(unsigned k) { return sim_test::BlockBusAddress(k); }
constexpr uint64_t AreaBusAddress(unsigned ch) {
  return PairBusAddress(ch / 2) + (ch % 2) * uint64_t{reg::kAreaBytes};
}

constexpr uint32_t kWidth = 320, kHeight = 240;
constexpr uint32_t SplitUnits(unsigned ch) { return (ch + 1) * 512; }  // each channel its own split

struct Board8OnBus {
  explicit Board8OnBus(const sim::family8::BoardConfig& config) : board(config) {
    for (unsigned k = 0; k < 4; ++k) bus.AddMemory(PairBusAddress(k), kPairBytes);
    board.Connect(&bus);
    bus.ServiceInterruptsOf(&board);
  }
  ~Board8OnBus() { board.Connect(nullptr); }

  // As the family's driver programs the board: window k from pair k's buffer and through it both of its channels'
  // video addresses and part lengths; every interrupt enabled, then the reset, its release and run.
  void ProgramPairsAndRun(uint32_t (*splitUnits)(unsigned)) {
    for (unsigned k = 0; k < 4; ++k) {
      const uint64_t pair = PairBusAddress(k);
      board.WriteRegister(reg::WindowHigh(k), static_cast<uint32_t>(pair >> 32));
      board.WriteRegister(reg::WindowLow(k), static_cast<uint32_t>(pair) & 0xE0000000u);
      for (unsigned ch : {2 * k, 2 * k + 1}) {
        board.WriteRegister(reg::VideoDmaAddr(ch), DeviceAddress(k, AreaBusAddress(ch)));
        board.WriteRegister(reg::PartLength(ch), splitUnits(ch));
      }
    }
    board.WriteRegister(reg::kIntEnable, 0x3FFFF);
    board.WriteRegister(reg::kControl, 0x80000000);
    board.WriteRegister(reg::kControl, 0x80FFFFFF);
    board.WriteRegister(reg::kControl, 0x13);
  }
  std::vector<VideoPart> PartsOf(const std::vector<BusEvent>& events, unsigned ch) const {
    return sim_test::VideoPartsIn(events, ch, AreaBusAddress(ch), reg::kAreaBytes);
  }

  sim_test::FakeBus bus;  // declared first: the board disconnects from it when destroyed
  sim::family8::Board8 board;
};

sim::family8::BoardConfig SmallBoard(uint8_t transport) {
  sim::family8::BoardConfig config;
  config.transport = transport;
  for (sim::InputState& input : config.inputs) input = {.width = kWidth, .height = kHeight, .rate = 100};
  return config;
}

std::vector<uint8_t> ExpectedFrame(unsigned ch, Layout layout, uint32_t frame) {
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(ch, layout, kWidth, kHeight, sim::pattern::FrameBytes(layout, kWidth, kHeight));
  const uint8_t* data = renderer.Render(frame);
  return std::vector<uint8_t>(data, data + renderer.Bytes());
}

// The board answers under the current vendor ID with eight inputs. With every video and audio enable bit set, channel
// c's first part (REG_PART_LENGTH c long) lands at the start of its half of the pair buffer and the rest right behind
// it, in the layout of the transport REG_HW_VERSION reports, both parts latching the frame's sequence number; only
// the eight video status bits rise, as the board has no audio.
TEST(Board8, PairedChannelsLandInTheirHalvesThroughOneWindowInEachTransportAndNoAudioBitRises) {
  const struct {
    uint8_t transport;
    Layout layout;
  } cases[] = {{0, Layout::kYuy2}, {1, Layout::kPacked12}, {2, Layout::kPacked10Cycles}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "transport " << int{c.transport});
    Board8OnBus f(SmallBoard(c.transport));
    f.bus.KeepData(true);
    EXPECT_EQ(f.board.Identity().vendorId, sim::kVendorCurrent);
    EXPECT_EQ(f.board.Identity().deviceId, 0x1801);
    EXPECT_EQ(f.board.VideoInputs(), 8u);
    EXPECT_EQ(f.board.ReadRegister(reg::kHwVersion) >> reg::kTransportShift, c.transport);
    f.ProgramPairsAndRun(SplitUnits);
    for (unsigned a = 0; a < reg::kMaxChannels; ++a)
      f.board.WriteRegister(reg::AudioDmaAddr(a), DeviceAddress(a / 2, AreaBusAddress(a) + 0x3F0000));
    f.board.WriteRegister(reg::kAudioEnable, 0xFF);
    f.board.WriteRegister(reg::kVideoEnable, 0xFF);
    ASSERT_TRUE(f.bus.WaitFor([&](const std::vector<BusEvent>& events) {
      for (unsigned ch = 0; ch < 8; ++ch)
        if (f.PartsOf(events, ch).size() < 4) return false;
      return true;
    }));
    f.board.WriteRegister(reg::kVideoEnable, 0);

    const std::vector<BusEvent> events = f.bus.Events();
    const uint64_t frameBytes = sim::pattern::FrameBytes(c.layout, kWidth, kHeight);
    for (unsigned ch = 0; ch < 8; ++ch) {
      SCOPED_TRACE(ch);
      const std::vector<VideoPart> parts = f.PartsOf(events, ch);
      for (size_t pair = 0; pair < 2; ++pair) {
        const VideoPart& a = parts[2 * pair];
        const VideoPart& b = parts[2 * pair + 1];
        ASSERT_TRUE(a.first);
        ASSERT_FALSE(b.first);
        EXPECT_EQ(a.sequence, b.sequence);
        std::vector<uint8_t> whole;
        ASSERT_NO_FATAL_FAILURE(sim_test::JoinTwoParts(a, b, SplitUnits(ch) * 16u, frameBytes, whole));
        EXPECT_EQ(whole, ExpectedFrame(ch, c.layout, a.sequence)) << "frame " << a.sequence;
      }
    }
    uint32_t raised = 0;
    for (const BusEvent& event : events)
      if (event.kind == BusEvent::Kind::kInterrupt) raised |= event.status;
    EXPECT_EQ(raised, 0xFFu);
    EXPECT_EQ(f.board.DmaErrors(), 0u);
  }
}

// REG_HW_VERSION carries the version, a two-bit board index and the transport, unchanged by the driver's command
// writes to it.
TEST(Board8, ReportsItsVersionBoardIndexAndTransport) {
  const struct {
    uint8_t boardIndex, transport;
    uint32_t expected;
  } cases[] = {{0, 0, 100u << 8}, {2, 1, 1u << 28 | 2u << 24 | 100u << 8}, {7, 2, 2u << 28 | 3u << 24 | 100u << 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << int{c.boardIndex} << " transport " << int{c.transport});
    sim::family8::BoardConfig config;
    config.boardIndex = c.boardIndex;
    config.transport = c.transport;
    sim::family8::Board8 board(config);
    EXPECT_EQ(board.ReadRegister(reg::kHwVersion), c.expected);
    for (uint32_t command : {0u, 0xFFu}) {
      board.WriteRegister(reg::kHwVersion, command);
      EXPECT_EQ(board.ReadRegister(reg::kHwVersion), c.expected);
    }
  }
}

// The driver's start check writes the idle request and reads REG_CONTROL straight back: the engine must read stopped
// at once, and run again after the reset and its release. Each input's REG_PROCAMP keeps what was written, every
// control at 255 included. Registers the board does not model read 0, never all ones, whatever was written.
TEST(Board8, ControlProcAmpAndUnmodelledRegisters) {
  sim::family8::Board8 board;
  board.WriteRegister(reg::kControl, 0x13);
  EXPECT_EQ(board.ReadRegister(reg::kControl) & reg::kControlRunning, reg::kControlRunning);
  board.WriteRegister(reg::kControl, 0x10);
  EXPECT_EQ(board.ReadRegister(reg::kControl) & reg::kControlRunning, 0u);
  board.WriteRegister(reg::kControl, 0x80000000);
  board.WriteRegister(reg::kControl, 0x80FFFFFF);
  EXPECT_EQ(board.ReadRegister(reg::kControl) & reg::kControlRunning, 0u);
  board.WriteRegister(reg::kControl, 0x13);
  EXPECT_EQ(board.ReadRegister(reg::kControl) & reg::kControlRunning, reg::kControlRunning);
  EXPECT_NE(board.ReadRegister(reg::kControl), 0xFFFFFFFFu);

  for (unsigned ch = 0; ch < 8; ++ch) EXPECT_EQ(board.ReadRegister(reg::ProcAmp(ch)), 0u) << ch;
  const uint32_t values[] = {0x80808080, 0xFFFFFFFF, 0x00000001, 0x12345678,
                             0x7F80FF00, 0x01020304, 0xA0B0C0D0, 0xFFFFFFFE};
  for (unsigned ch = 0; ch < 8; ++ch) board.WriteRegister(reg::ProcAmp(ch), values[ch]);
  for (unsigned ch = 0; ch < 8; ++ch) EXPECT_EQ(board.ReadRegister(reg::ProcAmp(ch)), values[ch]) << ch;

  const uint32_t unmodelled[] = {0x0000, 0x0100, 0x0130, reg::kVersionV, reg::kLinkConfig, 0x4300, 0x4FFC};
  for (uint32_t offset : unmodelled) {
    board.WriteRegister(offset, 0xFFFFFFFF);
    EXPECT_EQ(board.ReadRegister(offset), 0u) << std::hex << offset;
  }
}

// 1920 x 1200 YUY2 inputs on both channels of pair 0, larger than any frame the family accepts: the engine cuts each
// frame at 1920 x 1080's 4,147,200 bytes, so that channel 0's frame stays in front of channel 1's half and channel 1's
// inside the pair buffer.
TEST(Board8, FramesAreCutAt1080LinesInsideTheChannelsHalf) {
  constexpr uint32_t kFirstUnits = 1920 * 1200 / 2048 * 2048 / 16;
  constexpr uint64_t kFirstBytes = uint64_t{kFirstUnits} * 16;
  constexpr uint64_t kCutBytes = 1920 * 1080 * 2;
  sim::family8::BoardConfig config;
  config.inputs[0] = config.inputs[1] = {.width = 1920, .height = 1200, .rate = 100};
  Board8OnBus f(config);
  f.ProgramPairsAndRun([](unsigned) { return kFirstUnits; });
  f.board.WriteRegister(reg::kVideoEnable, 0x3);
  ASSERT_TRUE(f.bus.WaitFor([](const std::vector<BusEvent>& events) {
    return sim_test::InterruptsWithBit(events, reg::VideoStatusBit(0)).size() >= 2 &&
           sim_test::InterruptsWithBit(events, reg::VideoStatusBit(1)).size() >= 2;
  }));
  f.board.WriteRegister(reg::kVideoEnable, 0);

  for (unsigned ch : {0u, 1u}) {
    SCOPED_TRACE(ch);
    const uint64_t area = AreaBusAddress(ch);
    std::vector<BusEvent> writes;
    for (const BusEvent& event : f.bus.Events())
      if (event.kind == BusEvent::Kind::kDma && event.busAddress >= area && event.busAddress < area + reg::kAreaBytes)
        writes.push_back(event);
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[0].busAddress, area);
    EXPECT_EQ(writes[0].bytes, kFirstBytes);
    EXPECT_EQ(writes[1].busAddress, area + kFirstBytes);
    EXPECT_EQ(writes[1].bytes, kCutBytes - kFirstBytes);
    for (const BusEvent& write : writes) EXPECT_LE(write.busAddress + write.bytes, area + reg::kAreaBytes);
  }
  EXPECT_EQ(f.board.DmaErrors(), 0u);
}

}  // namespace
