// A family-1 board's life cycle beyond a plain start and stop: an engine that does not drain, a second stop, a
// second start without a stop, device power states with their log lines in order, and a channel stop that is
// still busy with the board when teardown begins.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/debug_log.h"
#include "platform/kernel/dma_memory.h"
#include "sim/family1/registers.h"
#include "tests/family1/family1_fixture.h"

namespace {

using family1_testing::Family1Board;
using family1_testing::SlotClient;
using test_support::WaitUntil;
namespace simreg = sim::family1::reg;

sim::family1::BoardConfig SmallInputBoard(USHORT deviceId = pci_ids::family1::kSingle) {
  sim::family1::BoardConfig config;
  config.deviceId = deviceId;
  config.inputs[0] = sim::InputState{true, 640, 480, false, family1_testing::kInputRate, false};
  return config;
}

// Waits for a frame the board delivers into the client's slot from now on.
bool AwaitNextFrame(SlotClient& client) {
  std::vector<UCHAR> bytes;
  family1::FrameBufferState state;
  while (client.TakeFrame(bytes, state, 0)) {
  }
  return WaitUntil([&] { return client.TakeFrame(bytes, state, 0); });
}

// The hot-plug lines of the debug log, each cut after its event name.
std::vector<std::string> HotplugEvents() {
  std::vector<std::string> events;
  for (const std::string& line : platform::DebugLogLinesWith("[VYXVP HOTPLUG]")) {
    const size_t name = line.find(' ', line.find("id="));
    events.push_back(line.substr(name + 1, line.find(' ', name + 1) - name - 1));
  }
  return events;
}

TEST(Teardown, StopThenRemoveFreesOnceOrQuarantinesWhenTheEngineDoesNotDrain) {
  struct Case {
    bool neverDrains;
    std::vector<std::string> events;
    const char* stopLine;
  } cases[] = {
      {false, {"stop-after-free", "stop-already-complete"},
       " stop-after-free lost=1 quarantine=0 dma_blocks=0 dma_bytes=0 adapter=0 irq=0 bar=0 thread=0"},
      {true, {"drain-failed", "stop-after-free", "stop-already-complete"},
       " stop-after-free lost=1 quarantine=1 dma_blocks=4 dma_bytes=20971520 adapter=1 irq=0 bar=0 thread=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.neverDrains ? "the engine never drains" : "the engine drains");
    Family1Board machine(SmallInputBoard());
    machine.Board().ChangeFaults([&](sim::FaultKnobs& knobs) { knobs.idleNeverCompletes = c.neverDrains; });
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    machine.Device()->StartVideoChannel(0);
    platform::ClearDebugLog();
    ASSERT_EQ(machine.Machine().Stop(machine.Node()), STATUS_SUCCESS);
    if (c.neverDrains) {
      EXPECT_TRUE(platform::DebugLogContains(" drain-failed status=c00000b5"));  // STATUS_IO_TIMEOUT
      EXPECT_EQ(platform::LiveCommonBuffers().size(), 4u) << "memory the board may still write is kept";
      // A quarantined device never starts again, and the refusal logs nothing.
      EXPECT_EQ(machine.Start(), STATUS_DEVICE_NOT_READY);
      EXPECT_FALSE(platform::DebugLogContains("start status="));
    } else {
      EXPECT_TRUE(platform::LiveCommonBuffers().empty());
    }
    EXPECT_TRUE(platform::DebugLogContains(c.stopLine));
    if (machine.Machine().IsPresent(machine.Node())) machine.Machine().Remove(machine.Node());
    EXPECT_EQ(HotplugEvents(), c.events);
    EXPECT_EQ(platform::StrayDmaCount(), 0u);
  }
}

// A second start without a stop between keeps what the first took: taking the window, adapter and interrupt again
// would leak the first ones, and new DMA blocks would be freed through the wrong adapter while the board kept
// writing to the old ones.
TEST(Restart, ASecondStartWithoutAStopKeepsTheFirstStartsResources) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared interrupt" : "exclusive interrupt");
    Family1Board machine(SmallInputBoard());
    machine.Board().resources().interruptShared = shared;
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family1::Device* device = machine.Device();
    const LONGLONG firstBlock = device->m_DmaBlockPhys[0].QuadPart;
    const ULONGLONG hotplugId = device->m_qwHotplugId;
    platform::ClearDebugLog();
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    EXPECT_EQ(platform::DebugLogLinesWith("start status=00000000").size(), 1u);
    EXPECT_EQ(device->m_qwHotplugId, hotplugId);
    EXPECT_EQ(platform::LiveCommonBuffers().size(), 4u);
    EXPECT_EQ(device->m_DmaBlockPhys[0].QuadPart, firstBlock);
    {
      SlotClient client(device, 0, 0);
      device->StartVideoChannel(0);
      EXPECT_TRUE(AwaitNextFrame(client));
      device->StopVideoChannel(0);
    }
    EXPECT_EQ(platform::StrayDmaCount(), 0u);
    EXPECT_EQ(machine.Board().Counters().dmaErrors, 0u);
    ASSERT_EQ(machine.Machine().Stop(machine.Node()), STATUS_SUCCESS);
    EXPECT_TRUE(platform::DebugLogContains(
        " stop-after-free lost=1 quarantine=0 dma_blocks=0 dma_bytes=0 adapter=0 irq=0 bar=0 thread=0"));
    EXPECT_TRUE(platform::LiveCommonBuffers().empty());
  }
}

// Every state other than D0 is low power: the board reads all ones there without being gone, and coming back to
// D0 restarts an engine that lost its state and gives running channels their enable bits back.
TEST(Power, EveryLowPowerStateKeepsTheBoardAndD0BringsItBack) {
  struct Case {
    DEVICE_POWER_STATE state;
    std::vector<std::string> lines;
  } cases[] = {
      {PowerDeviceD1, {"[ZR]PnpPowerSet other :: To =2,From=1 ", "[ZR]PnpPowerSet other :: To =1,From=2 "}},
      {PowerDeviceD2, {"[ZR]PnpPowerSet other :: To =3,From=1 ", "[ZR]PnpPowerSet other :: To =1,From=3 "}},
      {PowerDeviceD3, {"[ZR]PnpPowerSet Disable :: To =4,From=1 ", "[ZR]PnpPowerSet enable :: To =1,From=4 "}},
  };
  Family1Board machine(SmallInputBoard());
  machine.Board().ChangeFaults([](sim::FaultKnobs& knobs) {
    knobs.forgetsEngineStateInD3 = true;
    knobs.forgetsAddressesInD3 = true;
  });
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family1::Device* device = machine.Device();
  SlotClient client(device, 0, 0);
  device->StartVideoChannel(0);
  ASSERT_TRUE(AwaitNextFrame(client));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    platform::ClearDebugLog();
    machine.Board().TraceRegisters(true);
    machine.Machine().SetPower(machine.Node(), c.state);
    // The polling thread goes on reading the unpowered board.
    bool unansweredRead = false;
    EXPECT_TRUE(WaitUntil([&] {
      for (const sim::family1::RegisterAccess& access : machine.Board().TakeTrace())
        unansweredRead = unansweredRead || (!access.write && !access.answered);
      return unansweredRead;
    }));
    machine.Board().TraceRegisters(false);
    EXPECT_EQ(LoadShared(device->m_bDeviceLost), 0);
    machine.Machine().SetPower(machine.Node(), PowerDeviceD0);
    EXPECT_TRUE(AwaitNextFrame(client));
    EXPECT_EQ(platform::DebugLogLinesWith("[ZR]PnpPowerSet"), c.lines);
  }
  device->StopVideoChannel(0);
}

// A channel stop runs on an application's thread and may still be waiting for its handshake when teardown begins:
// teardown waits for it before it drains the engine and unmaps the registers, so the stop's own enable-bit write
// reaches the board first.
TEST(Teardown, AChannelStopStillBusyWithTheBoardHoldsTeardownOff) {
  sim::family1::BoardConfig config = SmallInputBoard(pci_ids::family1::kDual);
  // No signal anywhere: the polling thread never sleeps to let a new input settle, so teardown ends it quickly.
  config.inputs[0].signalPresent = false;
  config.inputs[1].signalPresent = false;
  Family1Board machine(config);
  // No interrupts for inputs without signal: the stop's handshake waits its full 100 ms.
  machine.Board().ChangeFaults([](sim::FaultKnobs& knobs) { knobs.silentWithoutSignal = true; });
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family1::Device* device = machine.Device();
  device->StartVideoChannel(1);
  std::thread application([&] { device->StopVideoChannel(1); });
  ASSERT_TRUE(WaitUntil([&] { return LoadShared(device->m_bVideoStopAck[1]) == 1; }));
  machine.Board().TraceRegisters(true);
  ASSERT_EQ(machine.Machine().Stop(machine.Node()), STATUS_SUCCESS);
  application.join();
  const std::vector<sim::family1::RegisterAccess> trace = machine.Board().TakeTrace();
  size_t channelOff = trace.size();
  size_t idleRequest = trace.size();
  for (size_t i = 0; i < trace.size(); ++i) {
    const sim::family1::RegisterAccess& access = trace[i];
    if (!access.write) continue;
    if (channelOff == trace.size() && access.offset == simreg::kVideoEnable && (access.value & 2u) == 0) channelOff = i;
    if (idleRequest == trace.size() && access.offset == simreg::kControl && access.value == 0x10) idleRequest = i;
  }
  ASSERT_LT(idleRequest, trace.size());
  EXPECT_LT(channelOff, idleRequest) << "the channel stop's write came after teardown began draining";
  EXPECT_EQ(LoadShared(device->m_bVideoRunning[1]), 0);
}

}  // namespace
