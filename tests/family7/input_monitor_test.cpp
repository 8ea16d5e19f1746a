// The family-7 input monitor: the polling thread runs from the board's start to its stop and takes each input's size
// at once; inputs the channel does not take keep the stored size; frames too small to deliver are no signal; changed
// picture controls reach the board as the word plus one, then the word, each value cut to its byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/debug_log.h"
#include "platform/kernel/fault_knobs.h"
#include "sim/family7/registers.h"
#include "tests/family7/family7_fixture.h"

namespace {

using family7_testing::Family7Board;
using family7_testing::Input;
using test_support::WaitUntil;
namespace simreg = sim::family7::reg;

// The thread runs from the board's start to its stop and checks every input, streaming or not, so that the channel
// property and Match Input see idle inputs; one that could not be created at start is tried again at a channel start.
TEST(InputMonitor, ThePollingThreadRunsFromStartToStopAndChecksIdleInputs) {
  Family7Board machine;
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family7::Device* device = machine.Device();
  EXPECT_EQ(LoadShared(device->m_bThreadStarted), 1);
  EXPECT_TRUE(machine.AwaitTaken(5, 1280, 720)) << "no channel streams";
  device->StartVideoChannel(2);
  device->StopVideoChannel(2);
  EXPECT_EQ(LoadShared(device->m_bThreadStarted), 1) << "the last channel's stop leaves the thread running";
  ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
  EXPECT_EQ(LoadShared(device->m_bThreadStarted), 0);

  platform::ClearDebugLog();
  platform::FailNextSystemThreadCreation();
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS) << "the board starts without its thread";
  EXPECT_EQ(LoadShared(device->m_bThreadStarted), 0);
  EXPECT_EQ(platform::DebugLogLinesWith("StartKSThread fail").size(), 1u);
  device->StartVideoChannel(0);
  EXPECT_EQ(LoadShared(device->m_bThreadStarted), 1);
  EXPECT_TRUE(machine.AwaitTaken(3, 1280, 720));
  device->StopVideoChannel(0);
}

// Waits until a poll has checked channel ch's input since the board first reported it as `size`. The delivery reads
// input sizes too; the poll alone reads the next channel's picture controls, and the second such read after the size
// ends a pass that checked channel ch from its start.
bool AwaitChecked(Family7Board& machine, ULONG ch, uint32_t size) {
  bool reported = false;
  int passes = 0;
  return WaitUntil([&] {
    for (const sim::RegisterAccess& access : machine.Board().TakeTrace()) {
      if (access.write) continue;
      if (access.offset == simreg::InputSize(ch) && access.value == size) reported = true;
      if (reported && access.offset == simreg::ProcAmp(ch + 1)) ++passes;
    }
    return passes >= 2;
  });
}

TEST(InputMonitor, AnInputIsTakenAtOnceOrKeptOrIsNoSignal) {
  const struct {
    const char* what;
    sim::InputState input;
    bool signal;
    uint32_t width, height, interlaced;  // stored afterwards
  } steps[] = {
      {"1080p is taken", Input(1920, 1080), true, 1920, 1080, 0},
      {"1200 lines are not: the stored size stays, with signal", Input(1920, 1200), true, 1920, 1080, 0},
      {"fields of 540 lines are taken", Input(1920, 540, true), true, 1920, 540, 1},
      {"fields of 576 lines are not", Input(720, 576, true), true, 1920, 540, 1},
      {"wider than 1920: signal, nothing changes", Input(2048, 1080), true, 1920, 540, 1},
      {"too few lines to deliver: no signal", Input(1920, 8), false, 1920, 540, 1},
      {"720p is taken", Input(1280, 720), true, 1280, 720, 0},
      {"no input", sim::InputState{.signalPresent = false}, false, 1280, 720, 0},
  };
  Family7Board machine;
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family7::Device* device = machine.Device();
  device->StartVideoChannel(0);
  ASSERT_TRUE(machine.AwaitTaken(0, 1280, 720));
  machine.Board().TraceRegisters(true);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    machine.Board().SetInput(0, step.input);
    if (step.input.signalPresent) {
      ASSERT_TRUE(AwaitChecked(machine, 0, step.input.width | step.input.height << 16));
    } else {
      ASSERT_TRUE(WaitUntil([&] { return LoadShared(device->m_bNoSignal[0]) == 1; }));
    }
    EXPECT_EQ(LoadShared(device->m_bNoSignal[0]), step.signal ? 0 : 1);
    const forms::ChannelFormat& format = device->m_ChannelFormat[0][0];
    EXPECT_EQ(format.InputWidth, step.width);
    EXPECT_EQ(format.InputHeight, step.height);
    EXPECT_EQ(format.Interlaced, step.interlaced);
    const ULONG frame = 2 * step.width * step.height;
    EXPECT_EQ(device->m_nFirstPartLength[0], frame / 2 / 2048 * 2048);
    EXPECT_EQ(machine.Board().PeekRegister(simreg::PartLength(0)), device->m_nFirstPartLength[0] / 16);
  }
  device->StopVideoChannel(0);
}

std::vector<uint32_t> ProcAmpWrites(const std::vector<sim::RegisterAccess>& trace, ULONG ch) {
  std::vector<uint32_t> writes;
  for (const sim::RegisterAccess& access : trace)
    if (access.write && access.offset == simreg::ProcAmp(ch)) writes.push_back(access.value);
  return writes;
}

// The board starts with 0 in REG_PROCAMP: the stored controls (brightness 136, contrast 136, hue 0, saturation 132)
// go out as 0x84008809, then 0x84008808. A contrast of 300 is stored as given and goes out cut to its byte (0x2C),
// once: the register then matches and is left alone.
TEST(InputMonitor, PictureControlsReachTheBoardAsTheWordPlusOneThenTheWord) {
  constexpr ULONG ch = 3;
  Family7Board machine;
  machine.Board().TraceRegisters(true);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family7::Device* device = machine.Device();
  device->StartVideoChannel(ch);
  std::vector<sim::RegisterAccess> trace;
  auto awaitWrites = [&](size_t count) {
    return WaitUntil([&] {
      const std::vector<sim::RegisterAccess> more = machine.Board().TakeTrace();
      trace.insert(trace.end(), more.begin(), more.end());
      return ProcAmpWrites(trace, ch).size() >= count;
    });
  };
  ASSERT_TRUE(awaitWrites(2));
  EXPECT_EQ(ProcAmpWrites(trace, ch), (std::vector<uint32_t>{0x84008809, 0x84008808}));

  StoreShared(device->m_nContrast[ch], 300);
  ASSERT_TRUE(awaitWrites(4));
  // Two more passes over the channel's input: no further write.
  EXPECT_TRUE(AwaitChecked(machine, ch, 1280 | 720 << 16));
  const std::vector<sim::RegisterAccess> more = machine.Board().TakeTrace();
  trace.insert(trace.end(), more.begin(), more.end());
  EXPECT_EQ(ProcAmpWrites(trace, ch), (std::vector<uint32_t>{0x84008809, 0x84008808, 0x84002C09, 0x84002C08}));
  EXPECT_EQ(LoadShared(device->m_nContrast[ch]), 300);
  device->StopVideoChannel(ch);
}

}  // namespace
