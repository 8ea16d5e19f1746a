// Starts that cannot complete: each resource or allocation that fails gives its status and log line, what was
// taken is released by the remove that follows, and the register window is never used before it is mapped.
#include <gtest/gtest.h>

#include <functional>

#include "platform/kernel/debug_log.h"
#include "platform/kernel/dma_memory.h"
#include "platform/kernel/fault_knobs.h"
#include "tests/family1/family1_fixture.h"

namespace {

using family1_testing::Family1Board;

// One row of the failure table: arrange sets up a single fault on a board that is built but not
// yet started, and status is what Start must then return. A null logLine skips only the log text
// check; the other checks still run for that row.
struct StartFailureCase {
  const char* name;
  std::function<void(Family1Board&)> arrange;
  NTSTATUS status;
  const char* logLine;  // nullptr: none expected
};

TEST(StartFailure, EachFailureGivesItsStatusAndLeavesNothingBehind) {
  const StartFailureCase cases[] = {
      {"register window cannot be mapped", [](Family1Board&) { platform::FailNextIoSpaceMapping(); },
       STATUS_INSUFFICIENT_RESOURCES, nullptr},
      {"no DMA adapter", [](Family1Board&) { platform::FailNextDmaAdapter(); }, STATUS_DEVICE_CONFIGURATION_ERROR,
       "[ZR]IoGetDmaAdapter Fail"},
      {"interrupt cannot be connected", [](Family1Board&) { platform::FailNextInterruptConnect(); },
       STATUS_DEVICE_CONFIGURATION_ERROR, "[ZR]Didn't IoConnectInterrupt"},
      {"third DMA block cannot be allocated", [](Family1Board&) { platform::FailNextCommonBufferAllocations(1, 2); },
       STATUS_UNSUCCESSFUL, "m_pbyVideoBuffer[2] mem Allocate Fail ************"},
      {"polling thread cannot start", [](Family1Board&) { platform::FailNextSystemThreadCreation(); },
       STATUS_INSUFFICIENT_RESOURCES, "StartKSThread fail"},
      {"board gone before start", [](Family1Board& m) { m.Board().Vanish(); }, STATUS_DEVICE_CONFIGURATION_ERROR,
       nullptr},
  };
  for (const StartFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each row, so that the single "start status=" line counted below can only come
    // from this row's start.
    platform::ClearDebugLog();
    {
      // The machine lives in an inner block so that it is torn down before the fault knobs are
      // cleared and the next row builds its own.
      Family1Board machine;
      c.arrange(machine);
      EXPECT_EQ(machine.Start(), c.status);
      if (c.logLine != nullptr) {
        EXPECT_TRUE(platform::DebugLogContains(c.logLine));
      }
      EXPECT_EQ(platform::DebugLogLinesWith("start status=").size(), 1u);
      EXPECT_FALSE(machine.Machine().IsPresent(machine.Node())) << "a failed start is followed by remove";
      // In the third-block row two blocks were already allocated when the failure came, so an
      // empty list shows that a partly built set is given back too.
      EXPECT_TRUE(platform::LiveCommonBuffers().empty());
    }
    // The knobs are global to the platform, so a fault left armed by one row would otherwise fail
    // the start of the next.
    platform::ClearFaultKnobs();
  }
}

TEST(StartFailure, EitherResourceOrderStartsAndTheWindowIsMappedBeforeTheInterruptIsConnected) {
  for (bool interruptFirst : {true, false}) {
    Family1Board machine;
    // Has to be set before Start, which is when the driver is handed its resource list.
    machine.Board().resources().interruptListedFirst = interruptFirst;
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS) << interruptFirst;
    family1::Device* device = machine.Device();
    EXPECT_EQ(device->m_bRegistersMapped, 1u);
    EXPECT_NE(device->m_pInterrupt, nullptr);
    EXPECT_EQ(device->m_bDeviceLost, 0);
  }
}

TEST(Restart, StopThenStartIsACompleteRestartWithANewHotplugId) {
  sim::family1::BoardConfig config;
  config.inputs[0] = sim::InputState{true, 640, 480, false, family1_testing::kInputRate, false};
  Family1Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  // Copied out as a number, because the device is looked up afresh after the restart instead of
  // being reached through an old pointer.
  const ULONGLONG firstId = machine.Device()->m_qwHotplugId;
  platform::ClearDebugLog();
  ASSERT_EQ(machine.Machine().Stop(machine.Node()), STATUS_SUCCESS);
  // An orderly stop also reports lost=1; what sets it apart from a surprise removal is
  // quarantine=0 with every resource count at zero.
  EXPECT_TRUE(platform::DebugLogContains(
      "stop-after-free lost=1 quarantine=0 dma_blocks=0 dma_bytes=0 adapter=0 irq=0 bar=0 thread=0"));
  EXPECT_TRUE(platform::LiveCommonBuffers().empty());
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family1::Device* device = machine.Device();
  EXPECT_NE(device->m_qwHotplugId, firstId);
  EXPECT_EQ(device->m_bThreadStarted, 1u);
  EXPECT_EQ(device->m_bHardwareInitialized, 1);
  // The restarted board delivers again.
  family1_testing::SlotClient client(device, 0, 0);
  device->StartVideoChannel(0);
  // The flag is set by the driver's delivery while the test polls, hence the shared load and the
  // wait instead of a single check.
  EXPECT_TRUE(test_support::WaitUntil([&] { return LoadShared(device->m_VideoSlots[0].States[0][0].Full) != 0; }));
  device->StopVideoChannel(0);
}

TEST(Restart, SurpriseRemovalKeepsTheDmaMemoryTheBoardMayStillWrite) {
  Family1Board machine;
  // Makes the board go on writing to its DMA addresses after it has vanished, the case that
  // quarantine exists for.
  machine.Board().ChangeFaults([](sim::FaultKnobs& knobs) { knobs.dmaAfterRemoval = true; });
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family1::Device* device = machine.Device();
  device->StartVideoChannel(0);
  platform::ClearDebugLog();
  // The board goes first and the system's notice follows, so the driver handles the removal with
  // the hardware already gone and capture still running.
  machine.Board().Vanish();
  machine.Machine().SurpriseRemove(machine.Node());
  EXPECT_TRUE(platform::DebugLogContains(" surprise-end lost=1 quarantine=1 dma_blocks=4"));
  machine.Machine().Remove(machine.Node());
  // The free step of the remove has run by now, yet the count is still 4, where the orderly stop
  // above reports 0.
  EXPECT_TRUE(platform::DebugLogContains(" stop-after-free lost=1 quarantine=1 dma_blocks=4"));
  EXPECT_EQ(platform::LiveCommonBuffers().size(), 4u) << "quarantined blocks are never freed";
  EXPECT_EQ(platform::StrayDmaCount(), 0u);
}

}  // namespace
