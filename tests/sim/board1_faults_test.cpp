// The family-1 board's fault knobs: stale, missing and mismatched parts, a mid-frame geometry change, HDCP, DMA that
// goes astray or runs on after removal, and the one switch that turns them all off.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "sim/family1/registers.h"
#include "sim/pattern/test_picture.h"
#include "tests/sim/board_on_bus.h"
#include "tests/sim/bus_log.h"

namespace {

namespace reg = sim::family1::reg;
using sim::FaultKnobs;
using sim_test::BoardOnBus;
using sim_test::BusEvent;
using sim_test::VideoPart;
using sim_test::VideoParts;

constexpr uint32_t kSplitUnits = 2560;  // a first part of 40960 bytes
constexpr uint64_t kFirst = kSplitUnits * 16;
constexpr uint64_t kSecond = 320 * 240 * 2 - kFirst;

// What the interrupt routine saw for one part, and whether and how much data preceded it.
struct Seen {
  bool first;
  uint32_t sequence;
  bool written;
  uint64_t bytes;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << (s.first ? "first" : "second") << " seq " << s.sequence << (s.written ? " written " : " empty ")
             << s.bytes;
}

// Streams channel 0 at 25 frames a second with `change` applied to the knobs first, and returns its first `count`
// parts. (Only a clock thread stalled for over 250 ms skips frames, which would show as a wrong sequence number.)
std::vector<Seen> FirstParts(const std::function<void(FaultKnobs&)>& change, size_t count) {
  BoardOnBus f;
  f.bus.ServiceInterruptsOf(&f.board);
  f.board.SetInput(0, {.width = 320, .height = 240, .rate = 25});
  f.board.ChangeFaults(change);
  f.ProgramAndRun(kSplitUnits);
  f.SetBits(reg::kVideoEnable, 1u << 0);
  EXPECT_TRUE(f.bus.WaitFor([&](const auto& events) { return VideoParts(events, 0).size() >= count; }));
  f.Write(reg::kVideoEnable, 0);
  std::vector<Seen> seen;
  for (const VideoPart& part : VideoParts(f.bus.Events(), 0)) {
    if (seen.size() == count) break;
    seen.push_back({part.first, part.sequence, part.written, part.bytes});
  }
  return seen;
}

TEST(Board1Faults, PartKnobsShapeWhatTheDriverSees) {
  const Seen a0{true, 0, true, kFirst}, b0{false, 0, true, kSecond}, a1{true, 1, true, kFirst},
      b1{false, 1, true, kSecond};
  struct Case {
    const char* name;
    std::function<void(FaultKnobs&)> change;
    std::vector<Seen> expected;
  } cases[] = {
      {"none", [](FaultKnobs&) {}, {a0, b0, a1, b1}},
      {"stale first part", [](FaultKnobs& k) { k.video[0].staleFirstParts = 1; }, {{true, 0, false, 0}, b0, a1, b1}},
      {"stale second part", [](FaultKnobs& k) { k.video[0].staleSecondParts = 1; }, {a0, {false, 0, false, 0}, a1, b1}},
      {"missing first part", [](FaultKnobs& k) { k.video[0].missingFirstParts = 1; }, {b0, a1, b1}},
      {"missing second part", [](FaultKnobs& k) { k.video[0].missingSecondParts = 1; }, {a0, a1, b1}},
      {"mismatched sequence",
       [](FaultKnobs& k) { k.video[0].mismatchedSequences = 1; },
       {a0, {false, 1, true, kSecond}, a1, b1}},
      {"all off by the one switch",
       [](FaultKnobs& k) {
         k.video[0].staleFirstParts = k.video[0].missingSecondParts = k.video[0].mismatchedSequences = 5;
         k.active = false;
       },
       {a0, b0, a1, b1}},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstParts(c.change, c.expected.size()), c.expected) << c.name;
}

TEST(Board1Faults, AGeometryChangeMidFrameTearsThatFramesSecondPart) {
  const std::vector<Seen> parts = FirstParts(
      [](FaultKnobs& k) { k.video[0].changeAfterFirstPart = sim::InputState{.width = 640, .height = 480, .rate = 25}; },
      4);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0], (Seen{true, 0, true, kFirst}));
  EXPECT_EQ(parts[1], (Seen{false, 0, true, 640 * 480 * 2 - kFirst}));  // the old split, the new frame size
  EXPECT_EQ(parts[3], (Seen{false, 1, true, 640 * 480 * 2 - kFirst}));
}

TEST(Board1Faults, AChangedInputShowsInTheRegistersAfterTheTornFrame) {
  BoardOnBus f;
  f.bus.ServiceInterruptsOf(&f.board);
  f.board.ChangeFaults([](FaultKnobs& k) {
    k.video[1].changeAfterFirstPart = sim::InputState{.width = 720, .height = 240, .interlaced = true, .rate = 60};
  });
  f.ProgramAndRun(kSplitUnits);
  f.SetBits(reg::kVideoEnable, 1u << 1);
  ASSERT_TRUE(f.bus.WaitFor([](const auto& events) { return !VideoParts(events, 1).empty(); }));
  EXPECT_EQ(f.Read(reg::InputSize(1)), 720u | 240u << 16);
  EXPECT_NE(f.Read(reg::kInputStatus) & reg::InputInterlacedBit(1), 0u);
  EXPECT_FALSE(f.board.Faults().video[1].changeAfterFirstPart);
}

TEST(Board1Faults, AProtectedInputIsFlaggedAndBlanked) {
  BoardOnBus f;
  f.bus.ServiceInterruptsOf(&f.board);
  f.bus.KeepData(true);
  f.board.SetInput(2, {.width = 320, .height = 240, .rate = 100, .hdcp = true});
  f.ProgramAndRun(kSplitUnits);
  EXPECT_EQ(f.Read(reg::kHdcpStatus), 0x4u);
  f.SetBits(reg::kVideoEnable, 1u << 2);
  ASSERT_TRUE(f.bus.WaitFor([](const auto& events) { return VideoParts(events, 2).size() >= 2; }));
  f.Write(reg::kVideoEnable, 0);
  for (const VideoPart& part : VideoParts(f.bus.Events(), 2)) {
    ASSERT_TRUE(part.written);
    for (size_t i = 0; i < part.data.size(); ++i) ASSERT_EQ(part.data[i], i % 2 == 0 ? 16 : 128) << i;
  }
}

TEST(Board1Faults, TransfersOutsideTheWindowsFailButTheStatusStillComes) {
  BoardOnBus f;
  f.bus.ServiceInterruptsOf(&f.board);
  f.ProgramAndRun(kSplitUnits);
  f.Write(reg::VideoDmaAddr(0), 0x10000000);               // below window 0
  f.Write(reg::AudioDmaAddr(1), (2u << 29) + 0x00100000);  // in window 1, but no host memory there
  f.SetBits(reg::kVideoEnable, 1u << 0);
  f.SetBits(reg::kAudioEnable, 1u << 1);
  ASSERT_TRUE(f.bus.WaitFor([](const auto& events) {
    return VideoParts(events, 0).size() >= 2 && sim_test::AudioHalves(events, 1).size() >= 2;
  }));
  const sim::family1::BoardCounters counters = f.board.Counters();
  EXPECT_EQ(counters.video[0].partsWritten, 0u);
  EXPECT_EQ(counters.audio[1].halvesWritten, 0u);
  EXPECT_GE(counters.dmaErrors, 4u);
  EXPECT_GE(f.bus.RefusedTransfers(), 2u);  // those in window 1 reached the bus, which refused them
}

TEST(Board1Faults, DmaRunsOnAfterRemovalOnlyWhenTheKnobSaysSo) {
  for (bool runsOn : {false, true}) {
    SCOPED_TRACE(runsOn ? "runs on" : "stops");
    BoardOnBus f;
    BoardOnBus metronome;  // a second board whose audio marks time on the same clock
    f.bus.ServiceInterruptsOf(&f.board);
    f.board.ChangeFaults([&](FaultKnobs& k) { k.dmaAfterRemoval = runsOn; });
    f.ProgramAndRun(kSplitUnits);
    f.SetBits(reg::kVideoEnable, 1u << 0);
    f.SetBits(reg::kAudioEnable, 1u << 0);
    ASSERT_TRUE(f.bus.WaitFor([](const auto& events) { return VideoParts(events, 0).size() >= 2; }));

    f.board.Vanish();
    const sim::family1::BoardCounters atRemoval = f.board.Counters();
    metronome.ProgramAndRun(kSplitUnits);
    metronome.SetBits(reg::kAudioEnable, 1u << 0);
    ASSERT_TRUE(metronome.bus.WaitFor([](const auto& events) {
      return sim_test::CountOf(events, BusEvent::Kind::kDma) >= 10;  // 10 halves: over 20 frame periods
    }));

    const sim::family1::BoardCounters after = f.board.Counters();
    EXPECT_FALSE(f.bus.LineAsserted());
    EXPECT_EQ(after.video[0].partsSignalled, atRemoval.video[0].partsSignalled);
    EXPECT_EQ(after.audio[0].halvesSignalled, atRemoval.audio[0].halvesSignalled);
    if (runsOn) {
      EXPECT_GE(after.dmaWritesAfterRemoval, 10u);
      EXPECT_GT(after.video[0].partsWritten, atRemoval.video[0].partsWritten);
    } else {
      EXPECT_LE(after.dmaWritesAfterRemoval, 1u);  // at most the transfer already under way
    }
  }
}

}  // namespace
