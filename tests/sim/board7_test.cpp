// The family-7 board with its memory laid out in channel pairs as the family's driver lays it out: each of its eight
// inputs' frames in two parts at the start of the input's half of its pair's buffer, the pair reached through one
// window, no audio; its register writes of the start and stop sequences; and frames cut at 1920 x 1080.
#include <gtest/gtest.h>

#include <vector>

#include "sim/family7/board7.h"
#include "sim/family7/registers.h"
#include "sim/pattern/pattern_renderer.h"
#include "sim/product_line.h"
#include "tests/sim/board_on_bus.h"
#include "tests/sim/bus_log.h"
#include "tests/sim/fake_bus.h"

namespace {

namespace reg = sim::family7::reg;
using sim_test::BusEvent;
using sim_test::DeviceAddress;
using sim_test::VideoPart;

// The family's driver gives each channel 0x400000 bytes, two channels to a pair buffer.
constexpr uint32_t kAreaBytes = 0x400000;
constexpr uint64_t kPairBytes = 2 * uint64_t{kAreaBytes};
constexpr uint64_t PairBusAddress(unsigned k) { return sim_test::BlockBusAddress(k); }
constexpr uint64_t AreaBusAddress(unsigned ch) { return PairBusAddress(ch / 2) + (ch % 2) * uint64_t{kAreaBytes}; }

constexpr uint32_t kWidth = 320, kHeight = 240;
constexpr uint32_t kSmallFrame = kWidth * kHeight * 2;
constexpr uint32_t SplitUnits(unsigned ch) { return (ch + 1) * 512; }  // each channel its own split

struct Board7OnBus {
  explicit Board7OnBus(const sim::family7::BoardConfig& config) : board(config) {
    for (unsigned k = 0; k < 4; ++k) bus.AddMemory(PairBusAddress(k), kPairBytes);
    board.Connect(&bus);
    bus.ServiceInterruptsOf(&board);
  }
  ~Board7OnBus() { board.Connect(nullptr); }

  // As the family's driver programs the board: window k from pair k's buffer and through it both of its channels'
  // video addresses and part lengths; then its start sequence, which leaves every channel but 4 and 7 disabled.
  void ProgramPairsAndStart(uint32_t (*splitUnits)(unsigned)) {
    for (unsigned k = 0; k < 4; ++k) {
      const uint64_t pair = PairBusAddress(k);
      board.WriteRegister(reg::WindowHigh(k), static_cast<uint32_t>(pair >> 32));
      board.WriteRegister(reg::WindowLow(k), static_cast<uint32_t>(pair) & 0xE0000000u);
      for (unsigned ch : {2 * k, 2 * k + 1}) {
        board.WriteRegister(reg::VideoDmaAddr(ch), DeviceAddress(k, AreaBusAddress(ch)));
        board.WriteRegister(reg::PartLength(ch), splitUnits(ch));
      }
    }
    for (const auto& [offset, value] : kStartSequence) board.WriteRegister(offset, value);
  }
  std::vector<VideoPart> PartsOf(const std::vector<BusEvent>& events, unsigned ch) const {
    return sim_test::VideoPartsIn(events, ch, AreaBusAddress(ch), kAreaBytes);
  }

  static constexpr std::pair<uint32_t, uint32_t> kStartSequence[] = {
      {reg::kIntEnable, 0x3FFFF}, {reg::kVideoEnable, 0x15090}, {reg::kAudioEnable, 0x80},
      {0x4140, 0},                {0x4144, 0},                  {0x40A0, 0},
      {reg::kHwVersion, 0},       {reg::kControl, 0x80FFFFFF},  {reg::kControl, 0x13}};

  sim_test::FakeBus bus;  // declared first: the board disconnects from it when destroyed
  sim::family7::Board7 board;
};

sim::family7::BoardConfig SmallBoard() {
  sim::family7::BoardConfig config;
  for (sim::InputState& input : config.inputs) input = {.width = kWidth, .height = kHeight, .rate = 100};
  return config;
}

std::vector<uint8_t> ExpectedFrame(unsigned ch, uint32_t frame) {
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(ch, sim::pattern::Layout::kYuy2, kWidth, kHeight, kSmallFrame);
  const uint8_t* data = renderer.Render(frame);
  return std::vector<uint8_t>(data, data + renderer.Bytes());
}

// The board answers under the older generation's vendor ID. The start sequence runs the engine with channels 4 and 7
// enabled (the value 0x15090 in REG_VIDEO_ENABLE); with all eight enabled, channel c's first part (REG_PART_LENGTH c
// long) lands at the start of its half and the rest right behind it; only the eight video status bits rise.
TEST(Board7, PairedChannelsLandInTheirHalvesThroughOneWindowAndNoAudioBitRises) {
  Board7OnBus f(SmallBoard());
  f.bus.KeepData(true);
  EXPECT_EQ(f.board.Identity().vendorId, sim::kVendorLegacy);
  EXPECT_EQ(f.board.VideoInputs(), 8u);
  f.ProgramPairsAndStart(SplitUnits);
  EXPECT_EQ(f.board.ReadRegister(reg::kVideoEnable), 0x90u);
  EXPECT_EQ(f.board.ReadRegister(reg::kControl) & reg::kControlRunning, reg::kControlRunning);
  f.board.WriteRegister(reg::kVideoEnable, 0xFF);
  ASSERT_TRUE(f.bus.WaitFor([&](const std::vector<BusEvent>& events) {
    for (unsigned ch = 0; ch < 8; ++ch)
      if (f.PartsOf(events, ch).size() < 4) return false;
    return true;
  }));
  f.board.WriteRegister(reg::kVideoEnable, 0);

  const std::vector<BusEvent> events = f.bus.Events();
  for (unsigned ch = 0; ch < 8; ++ch) {
    SCOPED_TRACE(ch);
    const std::vector<VideoPart> parts = f.PartsOf(events, ch);
    for (size_t pair = 0; pair < 2; ++pair) {
      const VideoPart& a = parts[2 * pair];
      const VideoPart& b = parts[2 * pair + 1];
      ASSERT_TRUE(a.first);
      ASSERT_FALSE(b.first);
      std::vector<uint8_t> whole;
      ASSERT_NO_FATAL_FAILURE(sim_test::JoinTwoParts(a, b, SplitUnits(ch) * 16u, kSmallFrame, whole));
      EXPECT_EQ(whole, ExpectedFrame(ch, a.sequence)) << "frame " << a.sequence;
    }
  }
  uint32_t raised = 0;
  for (const BusEvent& event : events)
    if (event.kind == BusEvent::Kind::kInterrupt) raised |= event.status;
  EXPECT_EQ(raised, 0xFFu);
  EXPECT_EQ(f.board.DmaErrors(), 0u);
}

// The driver's start check writes the idle request and reads REG_CONTROL straight back: the engine must read stopped
// at once. Writes of REG_HW_VERSION (0 at start, 0xFF at stop) are commands that leave the version, board index and
// transport it reads unchanged, so that a restart identifies the board again.
TEST(Board7, StopsAtTheIdleRequestAndKeepsItsVersionThroughCommandWrites) {
  sim::family7::BoardConfig config;
  config.boardIndex = 2;
  config.transport = 1;
  sim::family7::Board7 board(config);
  const uint32_t version = board.ReadRegister(reg::kHwVersion);
  EXPECT_EQ(version, 1u << 28 | 2u << 24 | 100u << 8);
  board.WriteRegister(reg::kControl, 0x13);
  board.WriteRegister(reg::kControl, 0x10);
  EXPECT_EQ(board.ReadRegister(reg::kControl) & reg::kControlRunning, 0u);
  for (uint32_t command : {0u, 0xFFu}) {
    board.WriteRegister(reg::kHwVersion, command);
    EXPECT_EQ(board.ReadRegister(reg::kHwVersion), version);
  }
}

// A 1920 x 1200 YUY2 input, larger than any frame the family accepts: the engine cuts the frame at 1920 x 1080's
// 4,147,200 bytes, within the channel's area.
TEST(Board7, FramesAreCutAt1080Lines) {
  constexpr uint32_t kFirstUnits = 1920 * 1200 / 2048 * 2048 / 16;
  constexpr uint64_t kFirstBytes = uint64_t{kFirstUnits} * 16;
  sim::family7::BoardConfig config;
  config.inputs[0] = {.width = 1920, .height = 1200, .rate = 100};
  Board7OnBus f(config);
  f.ProgramPairsAndStart([](unsigned) { return kFirstUnits; });
  f.board.WriteRegister(reg::kVideoEnable, 1);
  ASSERT_TRUE(f.bus.WaitFor([](const std::vector<BusEvent>& events) {
    return sim_test::InterruptsWithBit(events, reg::VideoStatusBit(0)).size() >= 2;
  }));
  f.board.WriteRegister(reg::kVideoEnable, 0);

  std::vector<BusEvent> writes;
  for (const BusEvent& event : f.bus.Events())
    if (event.kind == BusEvent::Kind::kDma && event.busAddress < AreaBusAddress(1)) writes.push_back(event);
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes[0].busAddress, AreaBusAddress(0));
  EXPECT_EQ(writes[0].bytes, kFirstBytes);
  EXPECT_EQ(writes[1].busAddress, AreaBusAddress(0) + kFirstBytes);
  EXPECT_EQ(writes[1].bytes, 1920u * 1080 * 2 - kFirstBytes);
  EXPECT_EQ(f.board.DmaErrors(), 0u);
}

}  // namespace
