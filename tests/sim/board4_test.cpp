// The family-4 board streaming in real time: each of its two inputs' frames in two parts, each part at the start of
// a block of its own (blocks 2ch and 2ch + 1) with one sequence number per frame; each input's embedded audio in its
// own area; and each part cut where its block's audio area begins unless a capacity is programmed.
#include <gtest/gtest.h>

#include <vector>

#include "sim/family4/board4.h"
#include "sim/family4/registers.h"
#include "sim/pattern/pattern_renderer.h"
#include "tests/sim/board_on_bus.h"
#include "tests/sim/bus_log.h"
#include "tests/sim/fake_bus.h"

namespace {

namespace reg = sim::family4::reg;
using sim_test::BlockBusAddress;
using sim_test::BusEvent;

constexpr uint32_t kWidth = 320, kHeight = 240;
constexpr uint32_t kSmallFrame = kWidth * kHeight * 2;  // 153600 bytes of YUY2
constexpr uint32_t kSplitUnits = 2560;                  // a first part of 40960 bytes

sim::family4::BoardConfig SmallBoard() {
  sim::family4::BoardConfig config;
  for (sim::InputState& input : config.inputs) input = {.width = kWidth, .height = kHeight, .rate = 100};
  return config;
}

// A family-4 board on a fake bus with `blockBytes` of memory at each of its four blocks, programmed as the family's
// driver programs it: REG_PART_LENGTH of block 2ch the first part, of block 2ch + 1 `secondUnits` (the board reads
// only the first).
struct Board4OnBus {
  explicit Board4OnBus(const sim::family4::BoardConfig& config, uint64_t blockBytes = sim_test::kBlockBytes)
      : board(config) {
    for (unsigned k = 0; k < 4; ++k) bus.AddMemory(BlockBusAddress(k), blockBytes);
    board.Connect(&bus);
    bus.ServiceInterruptsOf(&board);
  }
  ~Board4OnBus() { board.Connect(nullptr); }

  void ProgramAndRun(uint32_t firstUnits, uint32_t secondUnits) {
    sim_test::ProgramBlocks(board, [=](unsigned k) { return k % 2 == 0 ? firstUnits : secondUnits; });
    sim_test::EnableAndRun(board);
  }
  void Enable(uint32_t videoBits, uint32_t audioBits) {
    board.WriteRegister(reg::kAudioEnable, audioBits);
    board.WriteRegister(reg::kVideoEnable, videoBits);
  }

  sim_test::FakeBus bus;  // declared first: the board disconnects from it when destroyed
  sim::family4::Board4 board;
};

// A part of channel ch's frames as its interrupt reported it, with the write into the frame area of one of the
// channel's two blocks that preceded it.
struct LandedPart {
  bool first;         // bit 0 of the part status the interrupt routine read
  uint32_t sequence;  // bits 1-16
  bool written;
  unsigned block;
  uint64_t offset;  // from the start of the block
  std::vector<uint8_t> data;
};

std::vector<LandedPart> PartsOf(const std::vector<BusEvent>& events, unsigned ch) {
  std::vector<LandedPart> parts;
  LandedPart next{};
  for (const BusEvent& event : events) {
    if (event.kind == BusEvent::Kind::kDma) {
      for (unsigned part = 0; part < 2; ++part) {
        const unsigned block = reg::PartBlock(ch, part);
        const uint64_t start = BlockBusAddress(block);
        if (event.busAddress < start || event.busAddress >= start + sim_test::kAudioAreaOffset) continue;
        next.written = true;
        next.block = block;
        next.offset = event.busAddress - start;
        next.data = event.data;
      }
    }
    if (event.kind == BusEvent::Kind::kInterrupt && (event.status & reg::VideoStatusBit(ch)) != 0) {
      next.first = (event.partStatus[ch] & 1) != 0;
      next.sequence = event.partStatus[ch] >> 1;
      parts.push_back(std::move(next));
      next = LandedPart{};
    }
  }
  return parts;
}

std::vector<uint8_t> ExpectedFrame(unsigned ch, uint32_t frame) {
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(ch, sim::pattern::Layout::kYuy2, kWidth, kHeight, kSmallFrame);
  const uint8_t* data = renderer.Render(frame);
  return std::vector<uint8_t>(data, data + renderer.Bytes());
}

// With every enable bit of the map set, the board streams its two inputs and their audio, and raises no bit of
// channels 2 and 3 or of the line-in.
TEST(Board4, EachInputsFramesComeInTwoPartsInTwoBlocksAndEachInputHasItsAudio) {
  Board4OnBus f(SmallBoard());
  f.bus.KeepData(true);
  EXPECT_EQ(f.board.VideoInputs(), 2u);
  f.ProgramAndRun(kSplitUnits, 1);  // block 2ch + 1's length is not the second part's
  f.Enable(0xF, 0x1F);
  ASSERT_TRUE(f.bus.WaitFor([](const std::vector<BusEvent>& events) {
    for (unsigned ch = 0; ch < 2; ++ch)
      if (PartsOf(events, ch).size() < 4 || sim_test::AudioHalves(events, ch).size() < 2) return false;
    return true;
  }));
  f.Enable(0, 0);

  const std::vector<BusEvent> events = f.bus.Events();
  for (unsigned ch = 0; ch < 2; ++ch) {
    SCOPED_TRACE(ch);
    const std::vector<LandedPart> parts = PartsOf(events, ch);
    for (size_t pair = 0; pair < 2; ++pair) {
      const LandedPart& a = parts[2 * pair];
      const LandedPart& b = parts[2 * pair + 1];
      ASSERT_TRUE(a.first && a.written);
      ASSERT_TRUE(!b.first && b.written);
      EXPECT_EQ(a.sequence, b.sequence);
      EXPECT_EQ(a.block, 2 * ch);
      EXPECT_EQ(b.block, 2 * ch + 1);
      EXPECT_EQ(a.offset, 0u);
      EXPECT_EQ(b.offset, 0u);
      EXPECT_EQ(a.data.size(), kSplitUnits * 16u);
      std::vector<uint8_t> whole = a.data;
      whole.insert(whole.end(), b.data.begin(), b.data.end());
      EXPECT_EQ(whole, ExpectedFrame(ch, a.sequence)) << "frame " << a.sequence;
    }
    ASSERT_NO_FATAL_FAILURE(sim_test::ExpectPatternHalves(sim_test::AudioHalves(events, ch), ch, 2));
  }
  uint32_t raised = 0;
  for (const BusEvent& event : events)
    if (event.kind == BusEvent::Kind::kInterrupt) raised |= event.status;
  EXPECT_EQ(raised, 0x0303u);
}

// A 4096 x 2304 YUY2 input, split as two parts of 0x900000 bytes each, with both audio channels running in the areas
// at the ends of blocks 0 and 1: each part is cut where its block's audio area begins while REG_FRAME_CAPACITY is
// unwritten (as before version 123), and at the written capacity otherwise, into the audio areas when that is more.
TEST(Board4, EachPartIsCutAtTheCapacity) {
  constexpr uint32_t kHalfFrameUnits = 0x900000 / 16;
  const struct {
    uint32_t capacityUnits;  // 0: not written
    uint64_t partBytes;
    bool intoAudioAreas;
  } cases[] = {{0, 9416704, false}, {0x80000, 0x800000, false}, {0x140000, 0x900000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capacityUnits);
    sim::family4::BoardConfig config;
    config.inputs[0] = {.width = 4096, .height = 2304, .rate = 100};
    Board4OnBus f(config, reg::kBlockBytes);
    f.ProgramAndRun(kHalfFrameUnits, kHalfFrameUnits);
    for (unsigned a = 0; a < 2; ++a) {
      const uint64_t area = BlockBusAddress(a) + reg::kBlockBytes - reg::kAudioAreaBytes;
      f.board.WriteRegister(reg::AudioDmaAddr(a), sim_test::DeviceAddress(a, area));
    }
    if (c.capacityUnits != 0) f.board.WriteRegister(reg::kFrameCapacity, c.capacityUnits);
    f.Enable(1, 0b11);
    ASSERT_TRUE(f.bus.WaitFor([](const std::vector<BusEvent>& events) {
      return sim_test::InterruptsWithBit(events, reg::VideoStatusBit(0)).size() >= 2;
    }));
    f.Enable(0, 0);

    std::vector<BusEvent> writes;
    for (const BusEvent& event : f.bus.Events())
      if (event.kind == BusEvent::Kind::kDma && event.bytes != reg::kAudioHalfBytes) writes.push_back(event);
    ASSERT_GE(writes.size(), 2u);
    for (unsigned part = 0; part < 2; ++part) {
      EXPECT_EQ(writes[part].busAddress, BlockBusAddress(part)) << part;
      EXPECT_EQ(writes[part].bytes, c.partBytes) << part;
    }
    const uint64_t intoAudio = f.board.Counters().video[0].partsIntoAudioAreas;
    EXPECT_EQ(intoAudio > 0, c.intoAudioAreas) << intoAudio;
    EXPECT_EQ(f.board.DmaErrors(), 0u);
  }
}

}  // namespace
