// The family-5 board streaming in real time: each of its four inputs' frames in two parts, the second right behind
// the first in the input's block, with one sequence number per frame; each input's embedded audio in its own area;
// and the frame cut where the block's audio area begins unless a capacity is programmed.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sim/family5/board5.h"
#include "sim/family5/registers.h"
#include "sim/pattern/pattern_renderer.h"
#include "tests/sim/board_on_bus.h"
#include "tests/sim/bus_log.h"
#include "tests/sim/fake_bus.h"

namespace {

namespace reg = sim::family5::reg;
using sim_test::BlockBusAddress;
using sim_test::BusEvent;
using sim_test::DeviceAddress;
using sim_test::VideoPart;
using sim_test::VideoParts;

constexpr uint32_t kWidth = 320, kHeight = 240;
constexpr uint32_t kSmallFrame = kWidth * kHeight * 2;  // 153600 bytes of YUY2
constexpr uint32_t kSplitUnits = 2560;                  // a first part of 40960 bytes

sim::family5::BoardConfig SmallBoard() {
  sim::family5::BoardConfig config;
  for (sim::InputState& input : config.inputs) input = {.width = kWidth, .height = kHeight, .rate = 100};
  return config;
}

// A family-5 board on a fake bus with `blockBytes` of memory at each of its four blocks, programmed as the family's
// driver programs it.
struct Board5OnBus {
  explicit Board5OnBus(const sim::family5::BoardConfig& config, uint64_t blockBytes = sim_test::kBlockBytes)
      : board(config) {
    for (unsigned k = 0; k < 4; ++k) bus.AddMemory(BlockBusAddress(k), blockBytes);
    board.Connect(&bus);
    bus.ServiceInterruptsOf(&board);
  }
  ~Board5OnBus() { board.Connect(nullptr); }

  void ProgramAndRun(uint32_t partLength) {
    sim_test::ProgramBlocks(board, [=](unsigned) { return partLength; });
    sim_test::EnableAndRun(board);
  }
  void Enable(uint32_t videoBits, uint32_t audioBits) {
    board.WriteRegister(reg::kAudioEnable, audioBits);
    board.WriteRegister(reg::kVideoEnable, videoBits);
  }
  bool WaitForParts(unsigned ch, size_t parts) {
    return bus.WaitFor([&](const std::vector<BusEvent>& events) { return VideoParts(events, ch).size() >= parts; });
  }

  sim_test::FakeBus bus;  // declared first: the board disconnects from it when destroyed
  sim::family5::Board5 board;
};

std::vector<uint8_t> ExpectedFrame(unsigned ch, uint32_t frame) {
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(ch, sim::pattern::Layout::kYuy2, kWidth, kHeight, kSmallFrame);
  const uint8_t* data = renderer.Render(frame);
  return std::vector<uint8_t>(data, data + renderer.Bytes());
}

// With every enable bit of the map set, the board streams its four inputs and their four audio channels, and raises
// no line-in bit.
TEST(Board5, EachInputsFramesComeInTwoPartsOneBehindTheOtherAndEachInputHasItsAudio) {
  Board5OnBus f(SmallBoard());
  f.bus.KeepData(true);
  EXPECT_EQ(f.board.VideoInputs(), 4u);
  f.ProgramAndRun(kSplitUnits);
  f.Enable(0xF, 0x1F);
  for (unsigned ch = 0; ch < 4; ++ch) ASSERT_TRUE(f.WaitForParts(ch, 4)) << ch;
  ASSERT_TRUE(f.bus.WaitFor([](const std::vector<BusEvent>& events) {
    for (unsigned a = 0; a < 4; ++a)
      if (sim_test::AudioHalves(events, a).size() < 2) return false;
    return true;
  }));
  f.Enable(0, 0);

  const std::vector<BusEvent> events = f.bus.Events();
  for (unsigned ch = 0; ch < 4; ++ch) {
    SCOPED_TRACE(ch);
    const std::vector<VideoPart> parts = VideoParts(events, ch);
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
  }
  for (unsigned a = 0; a < 4; ++a) {
    SCOPED_TRACE(a);
    ASSERT_NO_FATAL_FAILURE(sim_test::ExpectPatternHalves(sim_test::AudioHalves(events, a), a, 2));
  }
  uint32_t raised = 0;
  for (const BusEvent& event : events)
    if (event.kind == BusEvent::Kind::kInterrupt) raised |= event.status;
  EXPECT_EQ(raised, 0x0F0Fu);
}

// A 4096 x 2160 YUY2 input (17,694,720 bytes a frame), with the input's audio running in the area at the end of its
// block: the frame is cut where the audio area begins while REG_FRAME_CAPACITY is unwritten (as before version 123),
// and at the written capacity otherwise, over the audio area and past the block when that is more.
TEST(Board5, FramesAreCutAtTheCapacity) {
  constexpr uint32_t kFirstUnits = 4096 * 2160 / 2048 * 2048 / 16;  // half the frame: 8,847,360 bytes
  constexpr uint64_t kFirstBytes = uint64_t{kFirstUnits} * 16;
  const struct {
    uint32_t capacityUnits;  // 0: not written
    uint64_t frameBytes;
    bool intoAudioArea;
  } cases[] = {{0, 13590528, false}, {0xA0000, 0xA00000, false}, {0x140000, 4096 * 2160 * 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capacityUnits);
    sim::family5::BoardConfig config;
    config.inputs[0] = {.width = 4096, .height = 2160, .rate = 100};
    Board5OnBus f(config, 0x1400000);  // room for a whole frame, so that what runs past the block lands
    f.ProgramAndRun(kFirstUnits);
    const uint64_t area = BlockBusAddress(0) + reg::kBlockBytes - reg::kAudioAreaBytes;
    f.board.WriteRegister(reg::AudioDmaAddr(0), DeviceAddress(0, area));
    if (c.capacityUnits != 0) f.board.WriteRegister(reg::kFrameCapacity, c.capacityUnits);
    f.Enable(1, 1);
    ASSERT_TRUE(f.bus.WaitFor([](const std::vector<BusEvent>& events) {
      return sim_test::InterruptsWithBit(events, reg::VideoStatusBit(0)).size() >= 2;
    }));
    f.Enable(0, 0);

    std::vector<BusEvent> writes;
    for (const BusEvent& event : f.bus.Events())
      if (event.kind == BusEvent::Kind::kDma && event.bytes != reg::kAudioHalfBytes) writes.push_back(event);
    ASSERT_GE(writes.size(), 2u);
    const uint64_t first = std::min<uint64_t>(kFirstBytes, c.frameBytes);
    EXPECT_EQ(writes[0].busAddress, BlockBusAddress(0));
    EXPECT_EQ(writes[0].bytes, first);
    EXPECT_EQ(writes[1].busAddress, BlockBusAddress(0) + first);
    EXPECT_EQ(writes[1].bytes, c.frameBytes - first);
    const uint64_t intoAudio = f.board.Counters().video[0].partsIntoAudioAreas;
    EXPECT_EQ(intoAudio > 0, c.intoAudioArea) << intoAudio;
    EXPECT_EQ(f.board.DmaErrors(), 0u);
  }
}

// While an input's changeOnStatusRead runs, each read of REG_INPUT_STATUS is followed by the input's interlacing
// flipping, so that the two reads of one input check disagree; the count runs down by reads of that register alone,
// and the one switch turns the knob off.
TEST(Board5, AnInputChangesAfterEachStatusReadWhileItsKnobRuns) {
  sim::family5::Board5 board;  // in D0, answering without a bus
  const uint32_t steady = board.ReadRegister(reg::kInputStatus);
  EXPECT_EQ(steady, 0x0Fu);  // four progressive inputs with a signal
  board.ChangeFaults([](sim::FaultKnobs& knobs) { knobs.video[2].changeOnStatusRead = 3; });
  board.ReadRegister(reg::InputSize(2));

  std::vector<uint32_t> reads;
  for (int i = 0; i < 5; ++i) reads.push_back(board.ReadRegister(reg::kInputStatus));
  const uint32_t flipped = steady | reg::InputInterlacedBit(2);
  EXPECT_EQ(reads, (std::vector<uint32_t>{steady, flipped, steady, flipped, flipped}));
  EXPECT_EQ(board.Faults().video[2].changeOnStatusRead, 0u);
  EXPECT_TRUE(board.Input(2).interlaced);

  board.ChangeFaults([](sim::FaultKnobs& knobs) {
    knobs.active = false;
    knobs.video[2].changeOnStatusRead = 2;
  });
  EXPECT_EQ(board.ReadRegister(reg::kInputStatus), flipped);
  EXPECT_EQ(board.ReadRegister(reg::kInputStatus), flipped);
  EXPECT_EQ(board.Faults().video[2].changeOnStatusRead, 2u);
}

}  // namespace
