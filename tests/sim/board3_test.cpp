// The family-3 board streaming in real time: every input's frames in two parts into its own block with one sequence
// number per frame, embedded audio only on the one-input model, the capacity cutting frames at one 1024 x 768 YUY2
// frame unless programmed, the version word's two-bit board index, and no link configuration.
#include <gtest/gtest.h>

#include <vector>

#include "sim/family3/board3.h"
#include "sim/family3/registers.h"
#include "sim/pattern/pattern_renderer.h"
#include "tests/sim/board_on_bus.h"
#include "tests/sim/bus_log.h"
#include "tests/sim/fake_bus.h"

namespace {

namespace reg = sim::family3::reg;
using sim_test::BlockBusAddress;
using sim_test::BusEvent;
using sim_test::DeviceAddress;
using sim_test::kAudioAreaOffset;
using sim_test::kBlockBytes;
using sim_test::VideoPart;
using sim_test::VideoParts;

constexpr uint32_t kWidth = 320, kHeight = 240;
constexpr uint32_t kSmallFrame = kWidth * kHeight * 2;  // 153600 bytes of YUY2
constexpr uint32_t kSplitUnits = 2560;                  // a first part of 40960 bytes

sim::family3::BoardConfig SmallBoard(uint16_t deviceId) {
  sim::family3::BoardConfig config;
  config.deviceId = deviceId;
  for (sim::InputState& input : config.inputs) input = {.width = kWidth, .height = kHeight, .rate = 100};
  return config;
}

// A family-3 board on a fake bus with its four blocks, programmed as the family's driver programs it.
struct Board3OnBus {
  explicit Board3OnBus(const sim::family3::BoardConfig& config) : board(config) {
    for (unsigned k = 0; k < 4; ++k) bus.AddMemory(BlockBusAddress(k), kBlockBytes);
    board.Connect(&bus);
    bus.ServiceInterruptsOf(&board);
    bus.KeepData(true);
  }
  ~Board3OnBus() { board.Connect(nullptr); }

  void ProgramAndRun(uint32_t partLength) {
    sim_test::ProgramBlocks(board, [=](unsigned) { return partLength; });
    sim_test::EnableAndRun(board);
  }
  bool WaitForParts(unsigned ch, size_t parts) {
    return bus.WaitFor([&](const std::vector<BusEvent>& events) { return VideoParts(events, ch).size() >= parts; });
  }

  sim_test::FakeBus bus;  // declared first: the board disconnects from it when destroyed
  sim::family3::Board3 board;
};

std::vector<uint8_t> ExpectedFrame(unsigned ch, uint32_t frame) {
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(ch, sim::pattern::Layout::kYuy2, kWidth, kHeight, kSmallFrame);
  const uint8_t* data = renderer.Render(frame);
  return std::vector<uint8_t>(data, data + renderer.Bytes());
}

TEST(Board3, EveryInputOfTheQuadModelDeliversTwoPartsWithOneSequenceNumberIntoItsBlock) {
  Board3OnBus f(SmallBoard(sim::family3::kQuad));
  f.ProgramAndRun(kSplitUnits);
  f.board.WriteRegister(reg::kVideoEnable, 0xF);
  for (unsigned ch = 0; ch < 4; ++ch) ASSERT_TRUE(f.WaitForParts(ch, 4)) << ch;
  f.board.WriteRegister(reg::kVideoEnable, 0);

  for (unsigned ch = 0; ch < 4; ++ch) {
    SCOPED_TRACE(ch);
    const std::vector<VideoPart> parts = VideoParts(f.bus.Events(), ch);
    for (size_t pair = 0; pair < 2; ++pair) {
      const VideoPart& a = parts[2 * pair];
      const VideoPart& b = parts[2 * pair + 1];
      ASSERT_TRUE(a.first);
      ASSERT_FALSE(b.first);
      EXPECT_EQ(a.sequence, b.sequence);
      std::vector<uint8_t> whole;
      ASSERT_NO_FATAL_FAILURE(sim_test::JoinTwoParts(a, b, kSplitUnits * 16u, kSmallFrame, whole));
      EXPECT_EQ(whole, ExpectedFrame(ch, a.sequence)) << "frame " << a.sequence;
    }
    EXPECT_GT(parts[2].sequence, parts[0].sequence);
  }
}

// With every enable bit set, the one-input model streams input 0 and its audio; the quad model streams its four
// inputs and raises no audio or line-in bit at all.
TEST(Board3, OnlyTheOneInputModelHasAudioAndNeitherHasALineIn) {
  for (uint16_t deviceId : {sim::family3::kSingleWithAudio, sim::family3::kQuad}) {
    SCOPED_TRACE(deviceId);
    const bool single = deviceId == sim::family3::kSingleWithAudio;
    Board3OnBus f(SmallBoard(deviceId));
    EXPECT_EQ(f.board.VideoInputs(), single ? 1u : 4u);
    f.ProgramAndRun(kSplitUnits);
    f.board.WriteRegister(reg::kAudioEnable, 0x1F);
    f.board.WriteRegister(reg::kVideoEnable, 0xF);
    // Audio halves come every 21.3 ms: 30 parts of channel 0 span 150 ms, several halves.
    ASSERT_TRUE(f.WaitForParts(0, 30));
    f.board.WriteRegister(reg::kVideoEnable, 0);
    f.board.WriteRegister(reg::kAudioEnable, 0);

    const sim::BoardCounters counters = f.board.Counters();
    for (unsigned ch = 1; ch < 4; ++ch) EXPECT_EQ(counters.video[ch].partsSignalled > 0, !single) << ch;
    EXPECT_EQ(counters.audio[0].halvesSignalled > 0, single);
    for (unsigned a = 1; a <= reg::kLineIn; ++a) EXPECT_EQ(counters.audio[a].halvesSignalled, 0u) << a;
    uint32_t raised = 0;
    for (const BusEvent& event : f.bus.Events())
      if (event.kind == BusEvent::Kind::kInterrupt) raised |= event.status;
    EXPECT_EQ(raised & ~(reg::VideoStatusBit(0) | reg::VideoStatusBit(1) | reg::VideoStatusBit(2) |
                         reg::VideoStatusBit(3) | reg::AudioStatusBit(0)),
              0u);
    EXPECT_EQ((raised & reg::AudioStatusBit(0)) != 0, single);
  }
}

// An input larger than the family's largest frame is cut at one 1024 x 768 YUY2 frame while REG_FRAME_CAPACITY is
// unwritten (as before version 122), and at the written capacity otherwise.
TEST(Board3, FramesAreCutAtTheCapacity) {
  const struct {
    uint32_t capacityUnits;  // 0: not written
    uint64_t frameBytes;
  } cases[] = {{0, 0x180000}, {0x10000, 0x100000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capacityUnits);
    sim::family3::BoardConfig config = SmallBoard(sim::family3::kSingleWithAudio);
    config.inputs[0] = {.width = 1024, .height = 800, .rate = 100};
    Board3OnBus f(config);
    f.bus.KeepData(false);
    f.ProgramAndRun(0x8000);
    if (c.capacityUnits != 0) f.board.WriteRegister(reg::kFrameCapacity, c.capacityUnits);
    f.board.WriteRegister(reg::kVideoEnable, 1);
    ASSERT_TRUE(f.WaitForParts(0, 2));
    f.board.WriteRegister(reg::kVideoEnable, 0);
    const std::vector<VideoPart> parts = VideoParts(f.bus.Events(), 0);
    ASSERT_TRUE(parts[0].first);
    EXPECT_EQ(parts[0].bytes, 0x8000u * 16);
    EXPECT_EQ(parts[0].bytes + parts[1].bytes, c.frameBytes);
  }
}

TEST(Board3, TheVersionWordCarriesATwoBitBoardIndexAndTheLinkConfigurationIsAbsent) {
  const struct {
    uint8_t index, version, minor, transport;
    uint32_t word;
  } cases[] = {{0, 121, 0, 0, 121u << 8},
               {3, 122, 7, 1, 1u << 28 | 3u << 24 | 7u << 16 | 122u << 8},
               {2, 123, 0, 2, 2u << 28 | 2u << 24 | 123u << 8},
               {5, 123, 0, 0, 1u << 24 | 123u << 8}};  // an index beyond two bits keeps its low two
  for (const auto& c : cases) {
    sim::family3::BoardConfig config = SmallBoard(sim::family3::kQuad);
    config.boardIndex = c.index;
    config.hwVersion = c.version;
    config.hwMinor = c.minor;
    config.transport = c.transport;
    sim::family3::Board3 board(config);
    EXPECT_EQ(board.ReadRegister(reg::kHwVersion), c.word) << int{c.index} << " " << int{c.version};
    board.WriteRegister(reg::kLinkConfig, 0xFF);
    EXPECT_EQ(board.ReadRegister(reg::kLinkConfig), 0u);
  }
}

}  // namespace
