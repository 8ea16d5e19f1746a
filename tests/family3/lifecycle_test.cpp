// A started family-3 board taken out of service: the logged stop of a streaming board, and a board lost in D0 that
// its polling thread tears down once a client met the loss, after which Stop releases nothing again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/common/pci_ids.h"
#include "platform/kernel/debug_log.h"
#include "platform/kernel/system_threads.h"
#include "sim/family3/registers.h"
#include "tests/family3/family3_fixture.h"

namespace {

using family3_testing::ConfigWith;
using family3_testing::Factories;
using family3_testing::Family3Board;
using family3_testing::SlotClient;
using test_support::WaitUntil;

std::string Trimmed(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// The life-cycle lines of the log, trimmed, in order: the idle handshake's poll lines and the thread's end, whose
// place after the stop's request is free, left out.
std::vector<std::string> LifeCycleLines() {
  std::vector<std::string> lines;
  for (const std::string& line : platform::DebugLogLines()) {
    if (line.find("[ZR] Busy!!! statusreg =") != std::string::npos || line.find("KSThread Exit") != std::string::npos)
      continue;
    lines.push_back(Trimmed(line));
  }
  return lines;
}

size_t LinesWith(const std::string& text) { return platform::DebugLogLinesWith(text).size(); }

// Nothing of the start is held: no interrupt, DMA memory, register window, adapter, factory or running thread. The
// thread's handle goes with the stop, which waits on it.
void ExpectNothingHeld(family3::Device* device) {
  EXPECT_EQ(device->m_pInterrupt, nullptr);
  EXPECT_EQ(device->m_bDmaAllocated, 0u);
  for (PUCHAR block : device->m_pbyVideoBuffer) EXPECT_EQ(block, nullptr);
  EXPECT_EQ(device->m_pRegisters, nullptr);
  EXPECT_EQ(device->m_pDmaAdapter, nullptr);
  for (PKSFILTERFACTORY factory : device->m_pAudioFactory) EXPECT_EQ(factory, nullptr);
  EXPECT_EQ(device->m_bThreadStarted, 0u);
}

// The stop of a board streaming on every channel: the stop line, the engine's handshake, the channels off, then the
// normal teardown with the loss flag 0.
TEST(LifeCycle, AStopLogsTheHandshakeBeforeTheNormalTeardownAndReleasesEverything) {
  Family3Board machine(ConfigWith(pci_ids::family3::kQuad));
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family3::Device* device = machine.Device();
  {
    std::vector<std::unique_ptr<SlotClient>> clients;
    for (ULONG ch = 0; ch < 4; ++ch) {
      clients.push_back(std::make_unique<SlotClient>(device, ch, 1));
      device->StartVideoChannel(ch);
      ASSERT_TRUE(machine.AwaitTaken(ch, 720, 480));
    }
    platform::ClearDebugLog();
    ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
  }
  EXPECT_TRUE(WaitUntil([] { return platform::DebugLogContains("KSThread Exit"); }));
  EXPECT_EQ(LifeCycleLines(), (std::vector<std::string>{"[ZR]::PnpStop", "Check Busy in !!!", "[ZR]Check Busy out !!!",
                                                        "nomal exit ==0", "[ZR]::Stop Card Exit[0]"}));
  EXPECT_EQ(machine.Board().PeekRegister(sim::family3::reg::kVideoEnable), 0u);
  for (ULONG ch = 0; ch < 4; ++ch) EXPECT_EQ(LoadShared(device->m_bVideoRunning[ch]), 0);
  ExpectNothingHeld(device);
}

// A board lost while a client streams from it: the client's pin meets the loss in D0 and hands the teardown to the
// polling thread, which releases everything, its audio factory included, and wakes the client. The Stop that follows
// releases nothing again and shows the loss; a later Start of the same device fails and gives back what it took.
TEST(LifeCycle, ABoardLostInD0IsTornDownByItsThreadAndCannotBeStartedAgain) {
  for (const bool vanishes : {true, false}) {
    SCOPED_TRACE(vanishes ? "vanished" : "read all ones once");
    Family3Board machine(ConfigWith(pci_ids::family3::kSingleWithAudio), Factories::kEmbeddedAudio);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family3::Device* device = machine.Device();
    ASSERT_NE(device->m_pAudioFactory[0], nullptr);
    {
      SlotClient client(device, 0, 2);
      device->StartVideoChannel(0);
      ASSERT_TRUE(machine.AwaitTaken(0, 720, 480));
      KeClearEvent(&device->m_VideoSlots[0].Events[2]);
      platform::ClearDebugLog();
      if (vanishes) {
        machine.Board().Vanish();
        device->ReadRegister(forms::reg::kControl);  // the pin's next look at the board
      } else {
        device->MarkDeviceLost();
      }
      ASSERT_TRUE(device->IsLost());
      device->MarkAbnormalExit();  // as the pin does on meeting the loss
      ASSERT_TRUE(WaitUntil([] { return platform::DebugLogContains("KSThread Exit"); }));
      EXPECT_EQ(LinesWith(" No nomal exit ==1 "), 1u);
      ExpectNothingHeld(device);
      LARGE_INTEGER now{};
      EXPECT_EQ(KeWaitForSingleObject(&device->m_VideoSlots[0].Events[2], Executive, KernelMode, FALSE, &now),
                STATUS_SUCCESS)
          << "the client is woken";
    }

    platform::ClearDebugLog();
    ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
    EXPECT_EQ(LifeCycleLines(), (std::vector<std::string>{"[ZR]::PnpStop", "[ZR]::Stop Card Exit[1]"}));
    EXPECT_EQ(device->m_hThread, nullptr);
    EXPECT_EQ(platform::RunningSystemThreads(), 0u) << "the stop returned before the thread ended";
    // The node is removed after the failed start; the machine checks there that its pool came back.
    EXPECT_FALSE(NT_SUCCESS(machine.Start()));
  }
}

}  // namespace
