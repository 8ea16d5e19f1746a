// The family-1 board streaming in real time: frame parts at the programmed split with sequence numbers, the picture
// through each transport, audio halves, channels without signal, and channels that stop or do not exist.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/family1/registers.h"
#include "sim/pattern/audio_tone.h"
#include "sim/pattern/pattern_renderer.h"
#include "sim/pattern/test_picture.h"
#include "tests/sim/board_on_bus.h"
#include "tests/sim/bus_log.h"

namespace {

namespace reg = sim::family1::reg;
namespace ids = sim::family1;
using sim::pattern::Layout;
using sim_test::AudioHalves;
using sim_test::BoardOnBus;
using sim_test::BusEvent;
using sim_test::VideoPart;
using sim_test::VideoParts;

constexpr uint32_t kSmallFrame = 320 * 240 * 2;  // 153600 bytes of YUY2
constexpr uint32_t kSplitUnits = 2560;           // a first part of 40960 bytes

bool WaitForParts(BoardOnBus& f, unsigned ch, size_t parts) {
  return f.bus.WaitFor([&](const std::vector<BusEvent>& events) { return VideoParts(events, ch).size() >= parts; });
}

bool WaitForHalves(BoardOnBus& f, unsigned a, size_t halves) {
  return f.bus.WaitFor([&](const std::vector<BusEvent>& events) { return AudioHalves(events, a).size() >= halves; });
}

std::vector<uint8_t> ExpectedFrame(unsigned ch, uint32_t frame, Layout layout, uint32_t width, uint32_t lines) {
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(ch, layout, width, lines, sim::pattern::FrameBytes(layout, width, lines));
  const uint8_t* data = renderer.Render(frame);
  return std::vector<uint8_t>(data, data + renderer.Bytes());
}

// The parts come in pairs, first then second, with one sequence number per pair, rising from pair to pair (a clock
// thread that fell far behind skips frames, so the numbers need not be consecutive).
void ExpectPairedAndRising(const std::vector<VideoPart>& parts, size_t count) {
  ASSERT_GE(parts.size(), count);
  for (size_t i = 0; i + 1 < count; i += 2) {
    EXPECT_TRUE(parts[i].first) << "part " << i;
    EXPECT_FALSE(parts[i + 1].first) << "part " << i + 1;
    EXPECT_EQ(parts[i].sequence, parts[i + 1].sequence) << "part " << i;
    if (i >= 2) {
      EXPECT_GT(parts[i].sequence, parts[i - 2].sequence) << "part " << i;
    }
  }
}

class Streaming : public ::testing::Test {
 protected:
  void SetUp() override {
    f_.bus.ServiceInterruptsOf(&f_.board);
    f_.bus.KeepData(true);
  }
  BoardOnBus f_;
};

TEST_F(Streaming, EachFrameComesInTwoPartsAtTheSplitWithOneSequenceNumber) {
  f_.ProgramAndRun(kSplitUnits);
  f_.SetBits(reg::kVideoEnable, 1u << 1);
  ASSERT_TRUE(WaitForParts(f_, 1, 6));
  f_.ClearBits(reg::kVideoEnable, 1u << 1);

  const std::vector<VideoPart> parts = VideoParts(f_.bus.Events(), 1);
  ExpectPairedAndRising(parts, 6);
  for (size_t pair = 0; pair < 3; ++pair) {
    const VideoPart& a = parts[2 * pair];
    const VideoPart& b = parts[2 * pair + 1];
    const uint32_t frame = a.sequence;  // the frame number, below 2^16 here
    std::vector<uint8_t> whole;
    ASSERT_NO_FATAL_FAILURE(sim_test::JoinTwoParts(a, b, kSplitUnits * 16u, kSmallFrame, whole));
    EXPECT_EQ(whole, ExpectedFrame(1, frame, Layout::kYuy2, 320, 240)) << "frame " << frame;
    EXPECT_EQ(sim::pattern::DecodeStamp(whole.data(), 320, 240, 640), (sim::pattern::Stamp{1, frame}));
  }
}

TEST_F(Streaming, ANewSplitAppliesFromTheNextFrameAndAResetRestartsTheSequence) {
  f_.ProgramAndRun(kSplitUnits);
  f_.SetBits(reg::kVideoEnable, 1u << 0);
  ASSERT_TRUE(WaitForParts(f_, 0, 3));
  f_.Write(reg::PartLength(0), 1024);
  ASSERT_TRUE(WaitForParts(f_, 0, 9));

  // The engine restarted under the running channel, as a forced re-initialisation does. A transfer under way when
  // it stopped still lands (the busy bit says when it has), and a part signalled just before still interrupts.
  f_.Write(reg::kControl, 0);
  ASSERT_TRUE(f_.WaitUntilIdle());
  ASSERT_TRUE(f_.bus.WaitFor([&](const std::vector<BusEvent>& events) {
    return sim_test::InterruptsWithBit(events, reg::VideoStatusBit(0)).size() ==
           f_.board.Counters().video[0].partsSignalled;
  }));
  const std::vector<BusEvent> beforeRestart = f_.bus.Events();
  f_.Write(reg::kControl, reg::kControlReset);
  f_.Write(reg::kControl, 0x80FFFFFF);
  f_.Write(reg::kControl, 0x13);
  ASSERT_TRUE(f_.bus.WaitFor([&](const std::vector<BusEvent>& events) {
    return VideoParts(events, 0).size() >= VideoParts(beforeRestart, 0).size() + 2;
  }));
  f_.Write(reg::kVideoEnable, 0);

  const std::vector<VideoPart> parts = VideoParts(beforeRestart, 0);
  ExpectPairedAndRising(parts, parts.size());
  bool newSplitSeen = false;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (!parts[i].first) continue;
    const VideoPart& a = parts[i];
    const VideoPart& b = parts[i + 1];
    EXPECT_EQ(a.bytes + b.bytes, kSmallFrame);
    EXPECT_EQ(b.offset, a.bytes);
    if (a.bytes == 1024 * 16) {
      newSplitSeen = true;
    } else {
      EXPECT_FALSE(newSplitSeen) << "the old split came back at part " << i;
    }
  }
  EXPECT_TRUE(newSplitSeen);

  const std::vector<BusEvent> all = f_.bus.Events();
  const std::vector<VideoPart> restarted =
      VideoParts(std::vector<BusEvent>(all.begin() + static_cast<ptrdiff_t>(beforeRestart.size()), all.end()), 0);
  ASSERT_GE(restarted.size(), 2u);
  EXPECT_TRUE(restarted[0].first);
  EXPECT_EQ(restarted[0].sequence, 0u);
  EXPECT_EQ(restarted[0].bytes, 1024u * 16);
}

TEST(StreamingTransports, EveryTransportDeliversThePictureInItsLayout) {
  struct Case {
    uint8_t transport;
    bool boardChooses;
    Layout layout;
  } cases[] = {
      {0, false, Layout::kYuy2},
      {1, false, Layout::kPacked12},
      {0, true, Layout::kPacked12},  // the board picks transport 1 on a slow link
      {2, false, Layout::kPacked10Cycles},
  };
  for (const Case& c : cases) {
    sim::family1::BoardConfig config = sim_test::SmallBoard();
    config.transport = c.transport;
    config.choosesTransport = c.boardChooses;
    BoardOnBus f(config);
    f.bus.ServiceInterruptsOf(&f.board);
    f.bus.KeepData(true);
    if (c.boardChooses) f.Write(reg::kLinkConfig, reg::kLinkConfigSlowLink);
    f.ProgramAndRun(kSplitUnits / 2);
    f.SetBits(reg::kVideoEnable, 1u << 2);
    ASSERT_TRUE(WaitForParts(f, 2, 2));
    f.Write(reg::kVideoEnable, 0);

    const std::vector<VideoPart> parts = VideoParts(f.bus.Events(), 2);
    std::vector<uint8_t> whole = parts[0].data;
    whole.insert(whole.end(), parts[1].data.begin(), parts[1].data.end());
    EXPECT_EQ(parts[0].bytes, kSplitUnits * 8u);
    EXPECT_EQ(whole, ExpectedFrame(2, parts[0].sequence, c.layout, 320, 240))
        << "layout " << static_cast<int>(c.layout);
  }
}

TEST_F(Streaming, AnInputBeyondTheEnginesCapacityIsCutAtIt) {
  f_.board.SetInput(0, {.width = 2048, .height = 1200, .rate = 100});
  f_.ProgramAndRun(288000 / 2);
  f_.Write(reg::kFrameCapacity, 288000);
  f_.SetBits(reg::kVideoEnable, 1u << 0);
  ASSERT_TRUE(WaitForParts(f_, 0, 2));
  f_.Write(reg::kVideoEnable, 0);
  const std::vector<VideoPart> parts = VideoParts(f_.bus.Events(), 0);
  EXPECT_EQ(parts[0].bytes + parts[1].bytes, 4608000u);
}

TEST_F(Streaming, AudioHalvesAlternateAndCarryAContinuousSampleCount) {
  f_.ProgramAndRun(kSplitUnits);
  f_.SetBits(reg::kAudioEnable, 1u << 2 | 1u << reg::kLineIn);
  ASSERT_TRUE(WaitForHalves(f_, 2, 5));
  ASSERT_TRUE(WaitForHalves(f_, reg::kLineIn, 5));
  f_.Write(reg::kAudioEnable, 0);

  for (unsigned a : {2u, reg::kLineIn}) {
    const std::vector<sim_test::AudioHalf> halves = AudioHalves(f_.bus.Events(), a);
    uint64_t previous = 0;
    for (uint64_t h = 0; h < 5; ++h) {
      const sim_test::AudioHalf& half = halves[h];
      ASSERT_TRUE(half.written);
      ASSERT_EQ(half.data.size(), reg::kAudioHalfBytes);
      EXPECT_EQ(half.offset, h % 2 == 0 ? 0u : reg::kAudioHalfStride) << a << " half " << h;
      EXPECT_EQ(half.latch, h % 2 == 0 ? reg::kHalfFirst : 0u) << a << " half " << h;
      // The right channel counts samples from the channel's start: whole halves, and pairs of them at most skipped.
      const uint64_t first = half.data[2] | half.data[3] << 8;
      EXPECT_EQ(first % reg::kAudioFramesPerHalf, 0u);
      EXPECT_EQ(first / reg::kAudioFramesPerHalf % 2, h % 2);
      if (h == 0) {
        EXPECT_EQ(first, 0u);
      } else {
        EXPECT_GT(first, previous);
      }
      previous = first;
      std::vector<uint8_t> expected(reg::kAudioHalfBytes);
      sim::pattern::FillAudio(a, first, expected.data(), reg::kAudioFramesPerHalf);
      EXPECT_EQ(half.data, expected) << a << " half " << h;
    }
  }
  EXPECT_EQ(f_.board.Counters().video[2].partsSignalled, 0u);
}

TEST_F(Streaming, AChannelWithoutSignalKeepsInterruptingWithoutWritingUnlessSilenced) {
  for (bool silenced : {false, true}) {
    SCOPED_TRACE(silenced ? "silenced" : "default");
    BoardOnBus f;
    f.bus.ServiceInterruptsOf(&f.board);
    f.board.ChangeFaults([&](sim::FaultKnobs& k) { k.silentWithoutSignal = silenced; });
    f.board.SetInput(3, {.signalPresent = false, .width = 320, .height = 240, .rate = 100});
    f.ProgramAndRun(kSplitUnits);
    f.SetBits(reg::kVideoEnable, 1u << 3);
    f.SetBits(reg::kAudioEnable, 1u << 3);
    // Audio halves come every 21.3 ms: 10 of them span more than 20 frame periods.
    ASSERT_TRUE(WaitForHalves(f, 3, 10));
    const sim::VideoCounters counters = f.board.Counters().video[3];
    EXPECT_EQ(counters.partsWritten, 0u);
    if (silenced) {
      EXPECT_EQ(counters.partsSignalled, 0u);
      continue;
    }
    const std::vector<VideoPart> parts = VideoParts(f.bus.Events(), 3);
    ExpectPairedAndRising(parts, 4);
    for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(parts[i].written);
  }
}

TEST_F(Streaming, ADisabledChannelAndChannelsTheBoardLacksDeliverNothing) {
  sim::family1::BoardConfig config = sim_test::SmallBoard(ids::kDual);
  BoardOnBus f(config);
  f.bus.ServiceInterruptsOf(&f.board);
  f.ProgramAndRun(kSplitUnits);
  f.Write(reg::kVideoEnable, 0xF);
  f.Write(reg::kAudioEnable, 0x1F);
  ASSERT_TRUE(WaitForParts(f, 1, 2));
  f.ClearBits(reg::kVideoEnable, 1u << 1);
  const uint64_t signalledAtStop = f.board.Counters().video[1].partsSignalled;
  ASSERT_TRUE(WaitForHalves(f, 0, 10));

  const sim::family1::BoardCounters counters = f.board.Counters();
  EXPECT_EQ(counters.video[1].partsSignalled, signalledAtStop);
  EXPECT_GT(counters.video[0].partsSignalled, 0u);
  for (unsigned absent : {2u, 3u}) {
    EXPECT_EQ(counters.video[absent].partsSignalled, 0u);
    EXPECT_EQ(counters.audio[absent].halvesSignalled, 0u);
  }
  EXPECT_EQ(counters.audio[reg::kLineIn].halvesSignalled, 0u);  // this board has no line-in
  for (const BusEvent& event : f.bus.Events())
    if (event.kind == BusEvent::Kind::kInterrupt) {
      EXPECT_EQ(event.status & 0x1C0C, 0u);
    }
}

TEST_F(Streaming, ChannelsAtDifferentRatesKeepTheirOwnTimelines) {
  f_.board.SetInput(0, {.width = 320, .height = 240, .rate = 25});
  f_.board.SetInput(1, {.width = 320, .height = 240, .rate = 120});
  f_.ProgramAndRun(kSplitUnits);
  f_.SetBits(reg::kVideoEnable, 0x3);
  ASSERT_TRUE(WaitForParts(f_, 0, 8));
  ASSERT_TRUE(WaitForParts(f_, 1, 8));
  f_.Write(reg::kVideoEnable, 0);
  for (unsigned ch : {0u, 1u}) ExpectPairedAndRising(VideoParts(f_.bus.Events(), ch), 8);
}

}  // namespace
