// The family-6 board with its memory laid out in channel pairs as the family's driver lays it out: each of its eight
// inputs' frames in two parts at the start of the input's half of its pair's buffer, the pair reached through one
// window; each input's embedded audio at the end of that half (index 4 included: there is no line-in); the frame cut
// at the capacity; and the registers of channels 4 to 7, which boards with four channels' banks do not decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sim/family5/board5.h"
#include "sim/family6/board6.h"
#include "sim/family6/registers.h"
#include "sim/pattern/pattern_renderer.h"
#include "tests/sim/board_on_bus.h"
#include "tests/sim/bus_log.h"
#include "tests/sim/fake_bus.h"

namespace {

namespace reg = sim::family6::reg;
using sim_test::BusEvent;
using sim_test::DeviceAddress;
using sim_test::VideoPart;

// Pair k (channels 2k and 2k + 1) has one buffer of two areas in window k; channel c's area is its pair's first or
// second half, and its audio area the half's last 0x5000 bytes (half + 0x4FB000).
constexpr uint64_t kPairBytes = 2 * uint64_t{reg::kAreaBytes};
constexpr uint64_t PairBusAddress(unsigned k) { return sim_test::BlockBusAddress(k); }
constexpr uint64_t AreaBusAddress(unsigned ch) { return PairBusAddress(ch / 2) + (ch % 2) * uint64_t{reg::kAreaBytes}; }
constexpr uint64_t AudioAreaBusAddress(unsigned ch) {
  return AreaBusAddress(ch) + reg::kAreaBytes - reg::kAudioAreaBytes;
}
static_assert(AudioAreaBusAddress(3) - PairBusAddress(1) == 0x500000 + 0x4FB000);

constexpr uint32_t kWidth = 320, kHeight = 240;
constexpr uint32_t kSmallFrame = kWidth * kHeight * 2;  // 153600 bytes of YUY2
// Each channel its own split, so that a part length taken from another channel's register shows.
constexpr uint32_t SplitUnits(unsigned ch) { return (ch + 1) * 512; }  // (ch + 1) x 8192 bytes

// A family-6 board on a fake bus with its four pair buffers in host memory.
struct Board6OnBus {
  explicit Board6OnBus(const sim::family6::BoardConfig& config) : board(config) {
    for (unsigned k = 0; k < 4; ++k) bus.AddMemory(PairBusAddress(k), kPairBytes);
    board.Connect(&bus);
    bus.ServiceInterruptsOf(&board);
  }
  ~Board6OnBus() { board.Connect(nullptr); }

  // As the family's driver programs the board: window k from pair k's buffer, and through that one window both of
  // its channels' video addresses, part lengths and audio addresses; then every interrupt enabled, reset and run.
  void ProgramPairsAndRun(uint32_t (*splitUnits)(unsigned)) {
    board.WriteRegister(reg::kControl, 0);
    for (unsigned k = 0; k < 4; ++k) {
      const uint64_t pair = PairBusAddress(k);
      board.WriteRegister(reg::WindowHigh(k), static_cast<uint32_t>(pair >> 32));
      board.WriteRegister(reg::WindowLow(k), static_cast<uint32_t>(pair) & 0xE0000000u);
      for (unsigned ch : {2 * k, 2 * k + 1}) {
        board.WriteRegister(reg::VideoDmaAddr(ch), DeviceAddress(k, AreaBusAddress(ch)));
        board.WriteRegister(reg::PartLength(ch), splitUnits(ch));
        board.WriteRegister(reg::AudioDmaAddr(ch), DeviceAddress(k, AudioAreaBusAddress(ch)));
      }
    }
    sim_test::EnableAndRun(board);
  }
  void Enable(uint32_t videoBits, uint32_t audioBits) {
    board.WriteRegister(reg::kAudioEnable, audioBits);
    board.WriteRegister(reg::kVideoEnable, videoBits);
  }
  std::vector<VideoPart> PartsOf(const std::vector<BusEvent>& events, unsigned ch) const {
    return sim_test::VideoPartsIn(events, ch, AreaBusAddress(ch), reg::kAreaBytes - reg::kAudioAreaBytes);
  }

  sim_test::FakeBus bus;  // declared first: the board disconnects from it when destroyed
  sim::family6::Board6 board;
};

sim::family6::BoardConfig SmallBoard() {
  sim::family6::BoardConfig config;
  for (sim::InputState& input : config.inputs) input = {.width = kWidth, .height = kHeight, .rate = 100};
  return config;
}

std::vector<uint8_t> ExpectedFrame(unsigned ch, uint32_t frame) {
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(ch, sim::pattern::Layout::kYuy2, kWidth, kHeight, kSmallFrame);
  const uint8_t* data = renderer.Render(frame);
  return std::vector<uint8_t>(data, data + renderer.Bytes());
}

// All eight inputs and all eight audio channels stream: channel c's first part (REG_PART_LENGTH c long) lands at the
// start of its half and the rest right behind it, channel 2k + 1's in the upper half through the window of channel
// 2k; audio channel a's halves at its half's audio area, latched in REG_AUDIO_HALF_STATUS a and raised in bit 8 + a
// (bit 12 for input 4's audio).
TEST(Board6, PairedChannelsLandInTheirHalvesThroughOneWindowAndEachHasItsAudioAtItsHalfsEnd) {
  Board6OnBus f(SmallBoard());
  f.bus.KeepData(true);
  EXPECT_EQ(f.board.VideoInputs(), 8u);
  f.ProgramPairsAndRun(SplitUnits);
  f.Enable(0xFF, 0xFF);
  ASSERT_TRUE(f.bus.WaitFor([&](const std::vector<BusEvent>& events) {
    for (unsigned ch = 0; ch < 8; ++ch) {
      if (f.PartsOf(events, ch).size() < 4) return false;
      if (sim_test::AudioHalvesIn(events, ch, AudioAreaBusAddress(ch)).size() < 2) return false;
    }
    return true;
  }));
  f.Enable(0, 0);

  const std::vector<BusEvent> events = f.bus.Events();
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
      ASSERT_NO_FATAL_FAILURE(sim_test::JoinTwoParts(a, b, SplitUnits(ch) * 16u, kSmallFrame, whole));
      EXPECT_EQ(whole, ExpectedFrame(ch, a.sequence)) << "frame " << a.sequence;
    }
    const std::vector<sim_test::AudioHalf> halves = sim_test::AudioHalvesIn(events, ch, AudioAreaBusAddress(ch));
    ASSERT_NO_FATAL_FAILURE(sim_test::ExpectPatternHalves(halves, ch, 2));
    EXPECT_EQ(f.board.Counters().video[ch].partsIntoAudioAreas, 0u);
  }
  uint32_t raised = 0;
  for (const BusEvent& event : events)
    if (event.kind == BusEvent::Kind::kInterrupt) raised |= event.status;
  EXPECT_EQ(raised, 0xFFFFu);
  EXPECT_EQ(f.board.DmaErrors(), 0u);
}

// A 2560 x 1200 YUY2 input (6,144,000 bytes a frame, more than its half holds) with its audio running: the frame is
// cut at 1920 x 1200's 4,608,000 bytes, in front of the audio area, while REG_FRAME_CAPACITY is unwritten, and at the
// written capacity otherwise, over the audio area and into the pair's other half when that is more.
TEST(Board6, FramesAreCutAtTheCapacity) {
  constexpr uint32_t kFirstUnits = 2560 * 1200 / 2048 * 2048 / 16;  // half the frame: 3,072,000 bytes
  constexpr uint64_t kFirstBytes = uint64_t{kFirstUnits} * 16;
  const struct {
    uint32_t capacityUnits;  // 0: not written
    uint64_t frameBytes;
    bool intoAudioArea;
  } cases[] = {{0, 4608000, false}, {0x40000, 0x400000, false}, {0x60000, 2560 * 1200 * 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capacityUnits);
    sim::family6::BoardConfig config;
    config.inputs[0] = {.width = 2560, .height = 1200, .rate = 100};
    Board6OnBus f(config);
    f.ProgramPairsAndRun([](unsigned) { return kFirstUnits; });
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
    EXPECT_EQ(writes[0].busAddress, AreaBusAddress(0));
    EXPECT_EQ(writes[0].bytes, kFirstBytes);
    EXPECT_EQ(writes[1].busAddress, AreaBusAddress(0) + kFirstBytes);
    EXPECT_EQ(writes[1].bytes, c.frameBytes - kFirstBytes);
    const uint64_t intoAudio = f.board.Counters().video[0].partsIntoAudioAreas;
    EXPECT_EQ(intoAudio > 0, c.intoAudioArea) << intoAudio;
    EXPECT_EQ(f.board.DmaErrors(), 0u);
  }
}

// The registers of channels 4 to 7 and the enable registers' upper bits exist on the eight-channel board; on a board
// with four channels' banks (family 5's) they read 0, drop writes and count as undecoded, and the enable registers
// keep their four video bits and five audio bits.
TEST(Board6, ChannelsFourToSevenHaveRegistersOnlyOnTheEightChannelBoard) {
  sim::family6::BoardConfig config6;
  config6.inputs[7] = {.width = 720, .height = 288, .interlaced = true, .rate = 50};
  sim::family6::Board6 board6(config6);  // in D0, answering without a bus
  sim::family5::Board5 board5;
  const uint32_t written[] = {reg::VideoDmaAddr(7), reg::AudioDmaAddr(7), reg::PartLength(7), reg::ProcAmp(7),
                              reg::OutputSize(7),   reg::OutputRate(7)};
  for (uint32_t offset : written) {
    SCOPED_TRACE(offset);
    board6.WriteRegister(offset, offset * 3);
    board5.WriteRegister(offset, offset * 3);
    EXPECT_EQ(board6.ReadRegister(offset), offset * 3);
    EXPECT_EQ(board5.ReadRegister(offset), 0u);
  }
  board6.WriteRegister(reg::kVideoEnable, 0xFFFFFFFF);
  board6.WriteRegister(reg::kAudioEnable, 0xFFFFFFFF);
  board5.WriteRegister(reg::kVideoEnable, 0xFFFFFFFF);
  board5.WriteRegister(reg::kAudioEnable, 0xFFFFFFFF);
  EXPECT_EQ(board6.ReadRegister(reg::kVideoEnable), 0xFFu);
  EXPECT_EQ(board6.ReadRegister(reg::kAudioEnable), 0xFFu);
  EXPECT_EQ(board5.ReadRegister(reg::kVideoEnable), 0xFu);
  EXPECT_EQ(board5.ReadRegister(reg::kAudioEnable), 0x1Fu);

  EXPECT_EQ(board6.ReadRegister(reg::kInputStatus), 0xFFu | reg::InputInterlacedBit(7));
  EXPECT_EQ(board6.ReadRegister(reg::InputSize(7)), 720u | 288u << 16);
  EXPECT_EQ(board6.ReadRegister(reg::InputRate(7)), 50u);
  EXPECT_EQ(board6.ReadRegister(reg::VideoPartStatus(7)), 0u);
  EXPECT_EQ(board6.ReadRegister(reg::AudioHalfStatus(7)), 0u);
  EXPECT_EQ(board6.ReadRegister(reg::kHwVersion), 122u << 8);
  EXPECT_EQ(board6.Counters().undecodedAccesses, 0u);
  EXPECT_EQ(board5.Counters().undecodedAccesses, 2 * std::size(written));
}

// The board counts, per channel, the writes of REG_OUTPUT_SIZE and REG_OUTPUT_RATE it took, equal values included;
// writes it does not answer (outside D0) are not counted.
TEST(Board6, CountsTheOutputWritesItTookPerChannel) {
  sim::family6::Board6 board;
  board.WriteRegister(reg::OutputSize(3), 1280 | 720 << 16);
  board.WriteRegister(reg::OutputSize(3), 1280 | 720 << 16);
  board.WriteRegister(reg::OutputRate(3), 60);
  board.WriteRegister(reg::OutputRate(7), 30);
  board.PowerStateChanged(4);  // D3
  board.WriteRegister(reg::OutputSize(3), 1920 | 1080 << 16);
  board.PowerStateChanged(1);

  const sim::BoardCounters counters = board.Counters();
  for (unsigned ch = 0; ch < 8; ++ch) {
    SCOPED_TRACE(ch);
    EXPECT_EQ(counters.outputSizeWrites[ch], ch == 3 ? 2u : 0u);
    EXPECT_EQ(counters.outputRateWrites[ch], ch == 3 || ch == 7 ? 1u : 0u);
  }
  EXPECT_EQ(board.ReadRegister(reg::OutputSize(3)), 1280u | 720u << 16);
}

}  // namespace
