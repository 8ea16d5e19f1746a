// Starting and stopping a family-7 board: the register writes of a first start in their order (the engine's stop
// check, identification, the pairs programmed pair by pair, the channels switched off, the board's start sequence,
// before the polling thread starts) and of a stop; the identification line and the filters named by the board index;
// a start after a stop programming the new pair buffers; a start that fails giving back everything it took; and the
// way back from D3.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/debug_log.h"
#include "platform/kernel/dma_memory.h"
#include "platform/kernel/fault_knobs.h"
#include "platform/ks/filter_factory.h"
#include "sim/family7/registers.h"
#include "tests/family7/family7_fixture.h"

namespace {

using family7_testing::ConfigWith;
using family7_testing::Factories;
using family7_testing::Family7Board;
namespace simreg = sim::family7::reg;
using Write = std::pair<uint32_t, uint32_t>;

constexpr uint32_t kArea = 0x400000;
constexpr uint32_t k720pFirstPart = 921600;  // half a 1280 x 720 YUY2 frame, down to 2048 bytes

std::vector<Write> Writes(const std::vector<sim::RegisterAccess>& trace) {
  std::vector<Write> writes;
  for (const sim::RegisterAccess& access : trace)
    if (access.write) writes.emplace_back(access.offset, access.value);
  return writes;
}

// Without the polling thread's writes, which may fall between any two steps of a test on a slow machine: the part
// lengths of an input whose format it finds changed, and the picture controls.
std::vector<Write> WithoutPolling(std::vector<Write> writes) {
  auto polled = [](const Write& w) {
    for (unsigned ch = 0; ch < 8; ++ch)
      if (w.first == simreg::PartLength(ch) || w.first == simreg::ProcAmp(ch)) return true;
    return false;
  };
  writes.erase(std::remove_if(writes.begin(), writes.end(), polled), writes.end());
  return writes;
}

// The board's start sequence, each write as it stands.
const std::vector<Write> kStartSequence = {
    {simreg::kIntEnable, 0x3FFFF}, {simreg::kVideoEnable, 0x15090}, {simreg::kAudioEnable, 0x80},
    {0x4140, 0},                   {0x4144, 0},                     {0x40A0, 0},
    {simreg::kHwVersion, 0},       {simreg::kControl, 0x80FFFFFF},  {simreg::kControl, 0x13}};

TEST(Lifecycle, AFirstStartWritesTheStopCheckIdentificationPairsAndStartSequenceInOrder) {
  Family7Board machine;
  machine.Board().TraceRegisters(true);
  platform::ClearDebugLog();
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family7::Device* device = machine.Device();

  std::vector<Write> expected = {{simreg::kControl, 0x10}, {simreg::kControl, 0}, {simreg::kControl, 0x10}};
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t c = 2 * k;
    expected.emplace_back(simreg::WindowHigh(k), device->m_dwVideoHighBuffer[c]);
    expected.emplace_back(simreg::WindowLow(k), device->m_dwVideoBuffer[c] & 0xE0000000u);
    for (uint32_t ch : {c, c + 1}) {
      EXPECT_EQ(device->m_dwVideoBuffer[ch], device->m_dwVideoBuffer[c] + (ch - c) * kArea);
      expected.emplace_back(simreg::VideoDmaAddr(ch), ((k + 1) << 29) + (device->m_dwVideoBuffer[ch] & 0x1FFFFFFFu));
      expected.emplace_back(simreg::PartLength(ch), k720pFirstPart / 16);
    }
  }
  expected.emplace_back(simreg::kIntEnable, 0x3FFFF);
  for (uint32_t ch = 0; ch < 8; ++ch) expected.emplace_back(simreg::kVideoEnable, 0);
  expected.insert(expected.end(), kStartSequence.begin(), kStartSequence.end());
  // The polling thread starts last and may have written the picture controls since.
  std::vector<Write> writes = Writes(machine.Board().TakeTrace());
  ASSERT_GE(writes.size(), expected.size());
  writes.resize(expected.size());
  EXPECT_EQ(writes, expected);

  EXPECT_EQ(device->m_nVideoChannels, 8u);
  EXPECT_EQ(device->m_nTransport, 0u);
  EXPECT_EQ(device->m_wVendorId, 0x1E7Au);
  EXPECT_EQ(device->m_wDeviceId, 0x1701u);
  EXPECT_EQ(machine.Board().PeekRegister(simreg::kVideoEnable), 0x90u) << "the start value's channel bits";
  EXPECT_EQ(platform::DebugLogLinesWith("[ZRAVS]").size(), 0u) << "Add ran before the log was cleared";
  EXPECT_EQ(platform::DebugLogLinesWith("[ZR]SYS Version"),
            std::vector<std::string>{"[ZR]SYS Version100  YV12 =0 -index[0]"});
  EXPECT_EQ(platform::DebugLogLinesWith("[ZR]Start Device :: 0x4000"),
            std::vector<std::string>{"[ZR]Start Device :: 0x4000 = 0x0"});
  EXPECT_EQ(platform::DebugLogLinesWith("-halfframeLength").size(), 8u);
  EXPECT_EQ(platform::DebugLogLinesWith("[ZR]1-Tarvane").size(), 4u);
  EXPECT_EQ(platform::DebugLogLinesWith("[ZR]1 CTL PCIE-X"), std::vector<std::string>{"[ZR]1 CTL PCIE-X4(5Gbs)"});
}

// The polling thread stops first; then the stop sequence before the idle handshake, and every channel's video and
// audio bits cleared; a second stop finds nothing to do; the next start programs the pair buffers it takes anew and
// runs the start sequence again.
TEST(Lifecycle, AStopQuiescesTheEngineAndTheNextStartProgramsItsNewBuffers) {
  Family7Board machine;
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  machine.Board().TraceRegisters(true);
  ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
  std::vector<Write> writes = Writes(machine.Board().TakeTrace());
  // What the polling thread wrote before the stop reached it (picture controls, part lengths) comes first.
  const Write stopCommand{simreg::kHwVersion, 0xFF};
  writes.erase(writes.begin(), std::find(writes.begin(), writes.end(), stopCommand));
  const std::vector<Write> head = {stopCommand, {0x40A0, 1}, {simreg::kIntEnable, 0}, {simreg::kControl, 0x10}};
  ASSERT_GE(writes.size(), head.size() + 16);
  EXPECT_EQ(std::vector<Write>(writes.begin(), writes.begin() + 4), head);
  EXPECT_EQ(writes.size(), head.size() + 16) << "then a video and an audio bit cleared per channel";
  EXPECT_EQ(machine.Board().PeekRegister(simreg::kVideoEnable), 0u);
  EXPECT_EQ(machine.Board().PeekRegister(simreg::kAudioEnable), 0u);
  EXPECT_TRUE(platform::LiveCommonBuffers().empty());
  family7::Device* device = machine.Device();
  EXPECT_EQ(LoadShared(device->m_bBoardStopped), 1) << "the filters' pacing finds the board stopped";

  ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
  EXPECT_TRUE(machine.Board().TakeTrace().empty());

  platform::PlaceNextCommonBufferAt(0x0A000000ull);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  EXPECT_EQ(LoadShared(device->m_bBoardStopped), 0);
  EXPECT_EQ(device->m_dwVideoBuffer[0], 0x0A000000u);
  EXPECT_EQ(machine.Board().PeekRegister(simreg::VideoDmaAddr(0)), (1u << 29) + 0x0A000000u);
  const std::vector<Write> restart = WithoutPolling(Writes(machine.Board().TakeTrace()));
  ASSERT_GE(restart.size(), kStartSequence.size());
  EXPECT_EQ(std::vector<Write>(restart.end() - kStartSequence.size(), restart.end()), kStartSequence);
}

// Each start that fails gives back what it took at once, as no stop follows a failed start (the remove that does
// follow has no callback on this family): no pair buffer is left, and the stand-in finds no pool, mapping or
// interrupt left when it removes the device.
TEST(Lifecycle, AStartThatFailsGivesBackEverythingItTook) {
  const struct {
    const char* what;
    void (*fault)();
    NTSTATUS status;
    const char* logLine;
  } cases[] = {
      {"the third pair buffer", [] { platform::FailNextCommonBufferAllocations(1, 2); }, STATUS_UNSUCCESSFUL,
       "m_pbyVideoBuffer[4] mem Allocate Fail ************"},
      {"the register window", platform::FailNextIoSpaceMapping, STATUS_INSUFFICIENT_RESOURCES,
       "[ZR]Unable to map memory block 0, length "},
      {"the interrupt", platform::FailNextInterruptConnect, STATUS_DEVICE_CONFIGURATION_ERROR,
       "[ZR]Didn't IoConnectInterrupt"},
      {"the adapter", platform::FailNextDmaAdapter, STATUS_DEVICE_CONFIGURATION_ERROR, "[ZR]IoGetDmaAdapter Fail"},
      {"the board's identity", [] { platform::FailNextIrpAllocations(1); }, STATUS_DEVICE_CONFIGURATION_ERROR,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ClearDebugLog();
    {
      c.fault();  // the identity is read at Add, when the board is plugged in
      Family7Board machine;
      EXPECT_EQ(machine.Start(), c.status);
      if (c.logLine != nullptr) {
        EXPECT_EQ(platform::DebugLogLinesWith(c.logLine).size(), 1u);
      }
      EXPECT_FALSE(machine.Machine().IsPresent(machine.Node())) << "a failed start is followed by remove";
      EXPECT_TRUE(platform::LiveCommonBuffers().empty());
    }
    platform::ClearFaultKnobs();
  }
}

std::u16string NameOf(PKSFILTERFACTORY factory) { return platform::FactoryRecordOf(factory, "test")->referenceString; }

TEST(Lifecycle, TheEightFiltersAreNumberedByTheBoardIndex) {
  for (const uint8_t index : {0, 2}) {
    SCOPED_TRACE(index);
    sim::family7::BoardConfig config = ConfigWith();
    config.boardIndex = index;
    Family7Board machine(config, Factories::kFamily);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family7::Device* device = machine.Device();
    EXPECT_EQ(device->m_nBoardIndex, index);
    for (ULONG ch = 0; ch < 8; ++ch) {
      ASSERT_NE(device->m_pVideoFactory[ch], nullptr);
      const std::string name = "HDVideo" + std::to_string(8 * index + ch + 1);
      EXPECT_TRUE(NameOf(device->m_pVideoFactory[ch]) == std::u16string(name.begin(), name.end())) << name;
      EXPECT_EQ(device->m_pVideoFactory[ch]->FilterDescriptor, &family7_testing::StandInVideoFilters[ch]);
    }
  }
}

// Back from D3 with channels 0 and 3 running and the engine stopped: the start sequence runs again and the running
// channels get their enable bits back; the way to D3 does nothing.
TEST(Lifecycle, BackFromD3TheEngineRunsAgainWithItsRunningChannels) {
  Family7Board machine;
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family7::Device* device = machine.Device();
  device->StartVideoChannel(0);
  device->StartVideoChannel(3);
  machine.Board().ChangeFaults([](sim::FaultKnobs& faults) { faults.forgetsEngineStateInD3 = true; });
  machine.Board().TraceRegisters(true);
  machine.Machine().SetPower(machine.Node(), PowerDeviceD3);
  EXPECT_TRUE(WithoutPolling(Writes(machine.Board().TakeTrace())).empty());
  machine.Machine().SetPower(machine.Node(), PowerDeviceD0);
  // The start sequence in its order; the polling thread may write the picture controls in between.
  const std::vector<Write> writes = Writes(machine.Board().TakeTrace());
  auto found = writes.begin();
  for (const Write& step : kStartSequence) {
    found = std::find(found, writes.end(), step);
    ASSERT_NE(found, writes.end()) << "a start-sequence write missing or out of order";
    ++found;
  }
  EXPECT_EQ(machine.Board().PeekRegister(simreg::kVideoEnable) & 0x0F, 0x09u);
  EXPECT_NE(machine.Board().PeekRegister(simreg::kControl) & simreg::kControlRunning, 0u);
  device->StopVideoChannel(0);
  device->StopVideoChannel(3);
}

}  // namespace
