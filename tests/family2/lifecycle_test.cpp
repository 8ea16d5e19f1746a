// A started family-2 board taken out of service: the logged stop of an idle board, a board lost in D0 that its
// polling thread tears down once a client met the loss, and Stop racing that teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/debug_log.h"
#include "platform/kernel/system_threads.h"
#include "sim/family2/registers.h"
#include "tests/family2/family2_fixture.h"

namespace {

using family2_testing::Factories;
using family2_testing::Family2Board;
using family2_testing::SlotClient;
using test_support::WaitUntil;

sim::family2::BoardConfig StreamingBoard() {
  sim::family2::BoardConfig config;
  config.input = sim::InputState{true, 1920, 1080, false, family2_testing::kInputRate, false};
  return config;
}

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
void ExpectNothingHeld(family2::Device* device) {
  EXPECT_EQ(device->m_pInterrupt, nullptr);
  EXPECT_EQ(device->m_bDmaAllocated, 0u);
  for (PUCHAR block : device->m_pbyVideoBuffer) EXPECT_EQ(block, nullptr);
  EXPECT_EQ(device->m_pRegisters, nullptr);
  EXPECT_EQ(device->m_pDmaAdapter, nullptr);
  for (PKSFILTERFACTORY factory : device->m_pAudioFactory) EXPECT_EQ(factory, nullptr);
  EXPECT_EQ(device->m_bThreadStarted, 0u);
}

// The stop of a streaming board: the stop line, the engine's handshake, the channels off, then the normal teardown
// with the loss flag 0. The engine drained before anything was released.
TEST(LifeCycle, AStopLogsTheHandshakeBeforeTheNormalTeardownAndReleasesEverything) {
  Family2Board machine(StreamingBoard(), Factories::kEmbeddedAudio);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family2::Device* device = machine.Device();
  ASSERT_NE(device->m_pAudioFactory[0], nullptr);
  {
    SlotClient client(device, 0);
    device->StartVideoChannel(0);
    ASSERT_TRUE(WaitUntil([&] { return LoadShared(device->m_bNoSignal[0]) == 0; }));
    platform::ClearDebugLog();
    ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
  }
  EXPECT_TRUE(WaitUntil([] { return platform::DebugLogContains("KSThread Exit"); }));
  EXPECT_EQ(LifeCycleLines(), (std::vector<std::string>{"[ZR]::PnpStop", "Check Busy in !!!", "[ZR]Check Busy out !!!",
                                                        "nomal exit ==0", "[ZR]::Stop Card Exit[0]"}));
  EXPECT_GE(LinesWith("[ZR] Busy!!! statusreg ="), 1u);
  EXPECT_EQ(machine.Board().PeekRegister(sim::family2::reg::kVideoEnable), 0u);
  EXPECT_EQ(LoadShared(device->m_bVideoRunning[0]), 0);
  ExpectNothingHeld(device);
}

// A board lost while a client streams from it: the client's pin meets the loss in D0 and hands the teardown to the
// polling thread, which releases everything and wakes the client. The Stop that follows releases nothing again and
// shows the loss; a later Start of the same device fails and gives back what it took.
TEST(LifeCycle, ABoardLostInD0IsTornDownByItsThreadAndCannotBeStartedAgain) {
  struct LossCase {
    const char* name;
    bool vanishes;                // the board stops answering for good, else it read all ones once
    const char* restartLine;      // the line of the failed restart
  };
  for (const LossCase& c :
       {LossCase{"vanished", true, nullptr}, LossCase{"read all ones", false, "StartKSThread fail"}}) {
    SCOPED_TRACE(c.name);
    Family2Board machine(StreamingBoard(), Factories::kEmbeddedAudio);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family2::Device* device = machine.Device();
    {
      SlotClient client(device, 2);
      device->StartVideoChannel(0);
      ASSERT_TRUE(WaitUntil([&] { return LoadShared(device->m_bNoSignal[0]) == 0; }));
      KeClearEvent(&device->m_VideoSlots[0].Events[2]);
      platform::ClearDebugLog();
      if (c.vanishes) {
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
    platform::ClearDebugLog();
    EXPECT_FALSE(NT_SUCCESS(machine.Start()));
    if (c.restartLine != nullptr) {
      EXPECT_TRUE(platform::DebugLogContains(c.restartLine));
    }
  }
}

// The loss handed to the thread while Stop runs, at seeded moments while frames arrive: one teardown by one side,
// never a hang, and the Stop returns only once the thread has ended.
TEST(LifeCycle, AStopRacingTheAbnormalTeardownTearsDownOnceAndReturns) {
  std::mt19937 random(2);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Family2Board machine(StreamingBoard(), Factories::kEmbeddedAudio);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family2::Device* device = machine.Device();
    {
      SlotClient client(device, 0);
      device->StartVideoChannel(0);
      ASSERT_TRUE(WaitUntil([&] { return LoadShared(device->m_bNoSignal[0]) == 0; }));
      platform::ClearDebugLog();
      const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(random));
      std::thread pin([&] {
        std::this_thread::sleep_for(delay);
        machine.Board().Vanish();
        device->ReadRegister(forms::reg::kControl);
        device->MarkAbnormalExit();
      });
      std::future<NTSTATUS> stop = std::async(std::launch::async, [&] { return machine.Stop(); });
      ASSERT_EQ(stop.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "Stop hangs";
      pin.join();
      EXPECT_EQ(stop.get(), STATUS_SUCCESS);
    }
    EXPECT_TRUE(WaitUntil([] { return platform::DebugLogContains("KSThread Exit"); }));
    EXPECT_EQ(LinesWith("KSThread Exit"), 1u);
    EXPECT_EQ(LinesWith("nomal exit ==0") + LinesWith(" No nomal exit ==1 "), 1u) << "one teardown";
    EXPECT_EQ(LinesWith("[ZR]::Stop Card Exit["), 1u);
    ExpectNothingHeld(device);
  }
}

}  // namespace
