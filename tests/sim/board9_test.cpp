// The family-9 boards, four-input and two-input, with each channel's 0x400000-byte block as the family's driver lays
// it out: each input's frames in two parts at its block's start through its own window, no audio written into the
// block's reserved end though its addresses are programmed, only the model's video status bits; its control and
// identity registers; and frames cut where the block's audio reserve begins.
#include <gtest/gtest.h>

#include <vector>

#include "sim/board_catalog.h"
#include "sim/family9/board9.h"
#include "sim/family9/registers.h"
#include "sim/pattern/pattern_renderer.h"
#include "sim/product_line.h"
#include "tests/sim/board_on_bus.h"
#include "tests/sim/bus_log.h"
#include "tests/sim/fake_bus.h"

namespace {

namespace reg = sim::family9::reg;
using sim_test::BlockBusAddress;
using sim_test::BusEvent;
using sim_test::DeviceAddress;
using sim_test::VideoPart;

constexpr uint32_t kVideoPartBytes = reg::kBlockBytes - reg::kAudioAreaBytes;
constexpr uint32_t kWidth = 320, kHeight = 240;
constexpr uint32_t kSmallFrame = kWidth * kHeight * 2;  // 153600 bytes of YUY2
constexpr uint32_t SplitUnits(unsigned ch) { return (ch + 1) * 1024; }  // each channel its own split

// A family-9 board on a fake bus with the four blocks of the four-input model in host memory (the two-input model's
// driver gives it two; the other two show whether anything strays there).
struct Board9OnBus {
  explicit Board9OnBus(const sim::family9::BoardConfig& config) : board(config) {
    for (unsigned k = 0; k < 4; ++k) bus.AddMemory(BlockBusAddress(k), reg::kBlockBytes);
    board.Connect(&bus);
    bus.ServiceInterruptsOf(&board);
  }
  ~Board9OnBus() { board.Connect(nullptr); }

  // As the family's driver programs the board: for each block k its window, channel k's video address at the block's
  // start and part length, and audio address at the block's reserved end; every interrupt enabled, the reset, its
  // release and run.
  void ProgramBlocksAndRun(uint32_t (*splitUnits)(unsigned)) {
    for (unsigned k = 0; k < 4; ++k) {
      const uint64_t block = BlockBusAddress(k);
      board.WriteRegister(reg::WindowHigh(k), static_cast<uint32_t>(block >> 32));
      board.WriteRegister(reg::WindowLow(k), static_cast<uint32_t>(block) & 0xE0000000u);
      board.WriteRegister(reg::VideoDmaAddr(k), DeviceAddress(k, block));
      board.WriteRegister(reg::PartLength(k), splitUnits(k));
      board.WriteRegister(reg::AudioDmaAddr(k), DeviceAddress(k, block + kVideoPartBytes));
    }
    board.WriteRegister(reg::kIntEnable, 0x3FFFF);
    board.WriteRegister(reg::kControl, 0x80000000);
    board.WriteRegister(reg::kControl, 0x80FFFFFF);
    board.WriteRegister(reg::kControl, 0x13);
  }
  std::vector<VideoPart> PartsOf(const std::vector<BusEvent>& events, unsigned ch) const {
    return sim_test::VideoPartsIn(events, ch, BlockBusAddress(ch), kVideoPartBytes);
  }

  sim_test::FakeBus bus;  // declared first: the board disconnects from it when destroyed
  sim::family9::Board9 board;
};

sim::family9::BoardConfig SmallBoard(uint16_t deviceId) {
  sim::family9::BoardConfig config;
  config.deviceId = deviceId;
  for (sim::InputState& input : config.inputs) input = {.width = kWidth, .height = kHeight, .rate = 100};
  return config;
}

std::vector<uint8_t> ExpectedFrame(unsigned ch, uint32_t frame) {
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(ch, sim::pattern::Layout::kYuy2, kWidth, kHeight, kSmallFrame);
  const uint8_t* data = renderer.Render(frame);
  return std::vector<uint8_t>(data, data + renderer.Bytes());
}

struct Model {
  uint16_t deviceId;
  unsigned inputs;
};
constexpr Model kModels[] = {{0x1901, 4}, {0x1902, 2}};

// Each model answers under the current vendor ID with its inputs, as the registry makes it too. With every video and
// audio enable bit of the map set, channel c's first part (REG_PART_LENGTH c long) lands at the start of block c
// through window c and the rest right behind it; nothing is written into a block's audio reserve or into a block the
// model has no input for, and only the model's video status bits rise.
TEST(Board9, EachInputsFramesLandInItsOwnBlockAndOnlyItsVideoBitsRise) {
  for (const Model& m : kModels) {
    SCOPED_TRACE(testing::Message() << std::hex << m.deviceId);
    Board9OnBus f(SmallBoard(m.deviceId));
    f.bus.KeepData(true);
    EXPECT_EQ(f.board.Identity().vendorId, sim::kVendorCurrent);
    EXPECT_EQ(f.board.Identity().deviceId, m.deviceId);
    EXPECT_EQ(f.board.VideoInputs(), m.inputs);
    const sim::MadeBoard made = sim::MakeBoard({sim::kVendorCurrent, m.deviceId});
    ASSERT_NE(made.board, nullptr) << made.problem;
    EXPECT_EQ(made.board->VideoInputs(), m.inputs);
    const uint32_t inputBits = (1u << m.inputs) - 1;
    EXPECT_EQ(f.board.ReadRegister(reg::kInputStatus), inputBits);
    for (unsigned ch = 0; ch < 4; ++ch)
      EXPECT_EQ(f.board.ReadRegister(reg::InputSize(ch)), ch < m.inputs ? kWidth | kHeight << 16 : 0u) << ch;

    f.ProgramBlocksAndRun(SplitUnits);
    f.board.WriteRegister(reg::kAudioEnable, 0x1F);
    f.board.WriteRegister(reg::kVideoEnable, 0xF);
    ASSERT_TRUE(f.bus.WaitFor([&](const std::vector<BusEvent>& events) {
      for (unsigned ch = 0; ch < m.inputs; ++ch)
        if (f.PartsOf(events, ch).size() < 4) return false;
      return true;
    }));
    f.board.WriteRegister(reg::kVideoEnable, 0);

    const std::vector<BusEvent> events = f.bus.Events();
    for (unsigned ch = 0; ch < m.inputs; ++ch) {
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
    for (const BusEvent& event : events) {
      if (event.kind == BusEvent::Kind::kInterrupt) raised |= event.status;
      if (event.kind != BusEvent::Kind::kDma) continue;
      const unsigned k = static_cast<unsigned>((event.busAddress - BlockBusAddress(0)) / 0x20000000ull);
      const uint64_t offset = event.busAddress - BlockBusAddress(k);
      EXPECT_LT(k, m.inputs) << std::hex << event.busAddress;
      EXPECT_LE(offset + event.bytes, kVideoPartBytes) << std::hex << event.busAddress;
    }
    EXPECT_EQ(raised, inputBits);
    EXPECT_EQ(f.board.DmaErrors(), 0u);
  }
}

// REG_HW_VERSION carries the version, a two-bit board index and the transport. The driver's start check writes the
// idle request and reads REG_CONTROL straight back: the engine must read stopped at once, and run again after the
// reset and its release. REG_PROCAMP keeps what was written; registers the board does not model read 0.
TEST(Board9, ReportsItsIdentityStopsAtTheIdleRequestAndKeepsItsProcAmp) {
  for (const Model& m : kModels) {
    SCOPED_TRACE(testing::Message() << std::hex << m.deviceId);
    sim::family9::BoardConfig config;
    config.deviceId = m.deviceId;
    config.boardIndex = 7;
    config.transport = 2;
    sim::family9::Board9 board(config);
    EXPECT_EQ(board.ReadRegister(reg::kHwVersion), 2u << 28 | 3u << 24 | 123u << 8);

    board.WriteRegister(reg::kControl, 0x13);
    EXPECT_EQ(board.ReadRegister(reg::kControl) & reg::kControlRunning, reg::kControlRunning);
    board.WriteRegister(reg::kControl, 0x10);
    EXPECT_EQ(board.ReadRegister(reg::kControl) & reg::kControlRunning, 0u);
    board.WriteRegister(reg::kControl, 0x80000000);
    board.WriteRegister(reg::kControl, 0x80FFFFFF);
    board.WriteRegister(reg::kControl, 0x13);
    EXPECT_EQ(board.ReadRegister(reg::kControl) & reg::kControlRunning, reg::kControlRunning);

    for (unsigned ch = 0; ch < m.inputs; ++ch) {
      const uint32_t value = 0xFFFFFFFF - ch;
      board.WriteRegister(reg::ProcAmp(ch), value);
      EXPECT_EQ(board.ReadRegister(reg::ProcAmp(ch)), value) << ch;
    }
    for (uint32_t offset : {0x0000u, 0x0130u, reg::kVersionV, reg::kLinkConfig, reg::VideoDmaAddr(4), 0x4FFCu}) {
      board.WriteRegister(offset, 0xFFFFFFFF);
      EXPECT_EQ(board.ReadRegister(offset), 0u) << std::hex << offset;
    }
  }
}

// Channel 1's frames through window 1: a 1920 x 1200 YUY2 frame (4,608,000 bytes) is cut to the 4,153,344 bytes in
// front of block 1's audio reserve, and is the frame's leading bytes; a 1920 x 1080 YUY2 frame and a 1920 x 1200
// frame in the 12-bit transport fit and come whole.
TEST(Board9, FramesAreCutWhereTheBlocksAudioReserveBegins) {
  constexpr uint32_t kFirstUnits = 0x20000;  // a first part of 2 MiB
  constexpr uint64_t kFirstBytes = uint64_t{kFirstUnits} * 16;
  const struct {
    uint32_t height;
    uint8_t transport;
    uint64_t frameBytes;
  } cases[] = {{1200, 0, 4153344}, {1080, 0, 1920 * 1080 * 2}, {1200, 1, 1920 * 1200 * 3 / 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " lines, transport " << int{c.transport});
    sim::family9::BoardConfig config;
    config.transport = c.transport;
    config.inputs[1] = {.width = 1920, .height = c.height, .rate = 100};
    Board9OnBus f(config);
    f.bus.KeepData(true);
    f.ProgramBlocksAndRun([](unsigned) { return kFirstUnits; });
    f.board.WriteRegister(reg::kVideoEnable, 0x2);
    ASSERT_TRUE(f.bus.WaitFor(
        [&](const std::vector<BusEvent>& events) { return f.PartsOf(events, 1).size() >= 2; }));
    f.board.WriteRegister(reg::kVideoEnable, 0);

    const std::vector<VideoPart> parts = f.PartsOf(f.bus.Events(), 1);
    ASSERT_TRUE(parts[0].first);
    std::vector<uint8_t> frame;
    ASSERT_NO_FATAL_FAILURE(sim_test::JoinTwoParts(parts[0], parts[1], kFirstBytes, c.frameBytes, frame));
    sim::pattern::PatternRenderer renderer;
    const sim::pattern::Layout layout =
        c.transport == 0 ? sim::pattern::Layout::kYuy2 : sim::pattern::Layout::kPacked12;
    renderer.Configure(1, layout, 1920, c.height, c.frameBytes);
    const uint8_t* expected = renderer.Render(parts[0].sequence);
    EXPECT_TRUE(frame == std::vector<uint8_t>(expected, expected + renderer.Bytes())) << "frame " << parts[0].sequence;
    for (const BusEvent& event : f.bus.Events()) {
      if (event.kind != BusEvent::Kind::kDma) continue;
      EXPECT_LE(event.busAddress + event.bytes, BlockBusAddress(1) + kVideoPartBytes) << std::hex << event.busAddress;
    }
    EXPECT_EQ(f.board.DmaErrors(), 0u);
  }
}

}  // namespace
