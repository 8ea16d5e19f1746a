// Family 8's ordered stop: the logged order of a stop while channels stream, with everything of the start given
// back; a second stop that finds the window already unmapped and releases nothing; a start after a stop capturing
// again with the work-item queue open; a stop after the polling thread tore a lost board down; and a DPC that runs
// after the queue closed, which queues nothing and leaves the channel idle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/common/shared_word.h"
#include "platform/kernel/debug_log.h"
#include "platform/kernel/system_threads.h"
#include "sim/family8/registers.h"
#include "tests/family8/family8_fixture.h"
#include "tests/support/wait_until.h"

namespace {

using family8_testing::ConfigWith;
using family8_testing::Factories;
using family8_testing::Family8Board;
using family8_testing::Input;
using family8_testing::SlotClient;
using test_support::WaitUntil;
namespace simreg = sim::family8::reg;

// The stop's own lines and the thread's end, trimmed, in order; the idle handshake's poll lines left out.
std::vector<std::string> StopLines() {
  std::vector<std::string> lines;
  for (std::string line : platform::DebugLogLines()) {
    const bool kept = line.starts_with("[VYX_UNLOAD]") || line.find("nomal exit") != std::string::npos ||
                      line.starts_with("KSThread Exit") || line.starts_with("Check Busy in");
    if (!kept) continue;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.starts_with("[VYX_UNLOAD] Unmap BAR base=")) line = "[VYX_UNLOAD] Unmap BAR";
    lines.push_back(line);
  }
  return lines;
}

bool IdleEventSignalled(family8::Device* device, ULONG ch) {
  LARGE_INTEGER now{};
  return KeWaitForSingleObject(&device->m_WorkIdleEvent[ch], Executive, KernelMode, FALSE, &now) == STATUS_SUCCESS;
}

void ExpectNothingHeld(family8::Device* device) {
  EXPECT_EQ(device->m_pInterrupt, nullptr);
  EXPECT_EQ(device->m_bDmaAllocated, 0u);
  for (PUCHAR area : device->m_pbyVideoBuffer) EXPECT_EQ(area, nullptr);
  EXPECT_EQ(device->m_pRegisters, nullptr);
  EXPECT_EQ(device->m_nRegistersLength, 0u);
  EXPECT_EQ(device->m_pDmaAdapter, nullptr);
  for (PKSFILTERFACTORY factory : device->m_pVideoFactory) EXPECT_EQ(factory, nullptr);
  EXPECT_EQ(device->m_bThreadStarted, 0u);
  EXPECT_EQ(device->m_hThread, nullptr);
}

TEST(Teardown, AStopWhileTwoChannelsStreamRunsInItsLoggedOrderAndGivesEverythingBack) {
  Family8Board machine(ConfigWith(), Factories::kFamily);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family8::Device* device = machine.Device();
  {
    SlotClient first(device, 0, 0);
    SlotClient second(device, 5, 3);
    device->StartVideoChannel(0);
    device->StartVideoChannel(5);
    ASSERT_TRUE(machine.AwaitTaken(0, 1280, 720));
    ASSERT_TRUE(machine.AwaitTaken(5, 1280, 720));
    ASSERT_TRUE(WaitUntil([&] { return LoadShared(device->m_VideoSlots[5].States[3][0].Full) == 1; }));
    platform::ClearDebugLog();
    ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
    EXPECT_EQ(machine.Board().PeekRegister(simreg::kIntEnable), 0u);
    EXPECT_EQ(machine.Board().PeekRegister(simreg::kVideoEnable), 0u);
  }
  EXPECT_EQ(StopLines(), (std::vector<std::string>{
                             "[VYX_UNLOAD] PnpStop begin", "Check Busy in !!!",
                             "[VYX_UNLOAD] ISR/DPC/work-items drained", "KSThread Exit", "nomal exit ==0",
                             "[VYX_UNLOAD] DMA common buffers freed", "[VYX_UNLOAD] Unmap BAR",
                             "[VYX_UNLOAD] BAR unmapped", "[VYX_UNLOAD] PnpStop complete, lost=0"}));
  ExpectNothingHeld(device);
  EXPECT_EQ(LoadShared(device->m_bStopping), 1);
  for (ULONG ch = 0; ch < 8; ++ch) EXPECT_TRUE(IdleEventSignalled(device, ch)) << ch;
  EXPECT_EQ(platform::RunningSystemThreads(), 0u) << "the stop returned before the thread ended";
  EXPECT_EQ(machine.Board().DmaErrors(), 0u);

  // A second stop in a row only logs: the window is already gone and nothing else is released twice. The first left
  // the board taken as gone, so that its clients' queued reads came back.
  platform::ClearDebugLog();
  device->PnpStop();
  EXPECT_EQ(StopLines(), (std::vector<std::string>{
                             "[VYX_UNLOAD] PnpStop begin", "[VYX_UNLOAD] ISR/DPC/work-items drained",
                             "nomal exit ==0", "[VYX_UNLOAD] DMA common buffers freed",
                             "[VYX_UNLOAD] BAR already unmapped, skip", "[VYX_UNLOAD] PnpStop complete, lost=1"}));
  ExpectNothingHeld(device);
}

TEST(Teardown, AStartAfterAStopCapturesAgain) {
  constexpr ULONG ch = 2;
  Family8Board machine;
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family8::Device* device = machine.Device();
  EXPECT_EQ(LoadShared(device->m_bStopping), 0);
  EXPECT_EQ(device->IsLost(), false);
  SlotClient client(device, ch, 0);
  device->StartVideoChannel(ch);
  ASSERT_TRUE(machine.AwaitTaken(ch, 1280, 720));
  std::vector<UCHAR> bytes;
  forms::FrameBufferState state{};
  EXPECT_TRUE(WaitUntil([&] { return client.TakeFrame(bytes, state, 2 * 1280 * 720); }));
  device->StopVideoChannel(ch);
}

// The board vanishes while a client streams; its pin hands the teardown to the polling thread, which releases
// everything. The stop that follows releases nothing again and shows the loss.
TEST(Teardown, AStopAfterThePollingThreadToreALostBoardDownReleasesNothingTwice) {
  Family8Board machine(ConfigWith(), Factories::kFamily);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family8::Device* device = machine.Device();
  {
    SlotClient client(device, 0, 2);
    device->StartVideoChannel(0);
    ASSERT_TRUE(machine.AwaitTaken(0, 1280, 720));
    platform::ClearDebugLog();
    machine.Board().Vanish();
    device->ReadRegister(forms::reg::kControl);  // the pin's next look at the board
    ASSERT_TRUE(device->IsLost());
    device->MarkAbnormalExit();
    ASSERT_TRUE(WaitUntil([] { return platform::DebugLogContains("KSThread Exit"); }));
    EXPECT_EQ(platform::DebugLogLinesWith(" No nomal exit ==1 ").size(), 1u);
  }
  platform::ClearDebugLog();
  ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
  EXPECT_EQ(StopLines(), (std::vector<std::string>{"[VYX_UNLOAD] PnpStop begin",
                                                   "[VYX_UNLOAD] ISR/DPC/work-items drained",
                                                   "[VYX_UNLOAD] PnpStop complete, lost=1"}));
  ExpectNothingHeld(device);
  EXPECT_EQ(platform::RunningSystemThreads(), 0u);
}

// A DPC that runs once the stop has closed the queue queues nothing and leaves the channel's idle event signalled.
TEST(Teardown, ADpcAfterTheQueueClosedQueuesNothing) {
  Family8Board machine;
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family8::Device* device = machine.Device();
  ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
  for (ULONG ch = 0; ch < 8; ++ch) {
    KIRQL irql;
    KeRaiseIrql(DISPATCH_LEVEL, &irql);
    EXPECT_FALSE(device->QueueVideoWorkItem(ch));
    KeLowerIrql(irql);
    EXPECT_EQ(LoadShared(device->m_bWorkQueued[ch]), 0);
    EXPECT_TRUE(IdleEventSignalled(device, ch));
  }
  EXPECT_FALSE(device->QueueVideoWorkItem(8)) << "no such channel";
}

}  // namespace
