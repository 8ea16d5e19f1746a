// The life-cycle scenarios every second-generation family's board goes through, over a family's BoardMachine: the
// logged stop of a streaming board, and a board lost in D0 that its polling thread tears down once a client met the
// loss. Each family runs them on its own models and checks its own lines around them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/board_registers.h"
#include "platform/kernel/debug_log.h"
#include "platform/kernel/system_threads.h"
#include "sim/register_map.h"
#include "tests/support/slot_client.h"
#include "tests/support/wait_until.h"

namespace second_generation_testing {

// The driver's life-cycle lines of the log, trimmed, in order. Left out: the idle handshake's poll lines and the
// thread's end, whose place after the stop's request is free, and the simulator's own lines ("[SIM] ..."): a board
// that only read all ones once keeps its engine running, and its writes after the teardown freed the DMA memory are
// refused and logged by the simulated bus at any moment.
inline std::vector<std::string> DriverLifeCycleLines() {
  std::vector<std::string> lines;
  for (std::string line : platform::DebugLogLines()) {
    if (line.starts_with("[SIM] ") || line.find("[ZR] Busy!!! statusreg =") != std::string::npos ||
        line.find("KSThread Exit") != std::string::npos)
      continue;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

inline size_t LinesWith(const std::string& text) { return platform::DebugLogLinesWith(text).size(); }

// Nothing of the start is held: no interrupt, DMA memory, register window, adapter, factory (audio ones on a board
// with audio channels) or running thread. The thread's handle goes with the stop, which waits on it.
template <typename Device>
void ExpectNothingHeld(Device* device) {
  EXPECT_EQ(device->m_pInterrupt, nullptr);
  EXPECT_EQ(device->m_bDmaAllocated, 0u);
  for (PUCHAR block : device->m_pbyVideoBuffer) EXPECT_EQ(block, nullptr);
  EXPECT_EQ(device->m_pRegisters, nullptr);
  EXPECT_EQ(device->m_pDmaAdapter, nullptr);
  for (PKSFILTERFACTORY factory : device->m_pVideoFactory) EXPECT_EQ(factory, nullptr);
  if constexpr (requires { device->m_pAudioFactory; }) {
    for (PKSFILTERFACTORY factory : device->m_pAudioFactory) EXPECT_EQ(factory, nullptr);
  }
  EXPECT_EQ(device->m_bThreadStarted, 0u);
}

// Waits until the polling thread has taken the input the board shows on channel ch.
template <typename Machine>
bool AwaitBoardInputTaken(Machine& machine, ULONG ch) {
  const sim::InputState input = machine.Board().Input(ch);
  return machine.AwaitTaken(ch, input.width, input.height, input.interlaced);
}

// The stop of a started board streaming on every video channel: the stop line, the engine's handshake with at least
// one poll, the channels off, then the normal teardown with the loss flag 0; nothing of the start is held after it.
template <typename Machine>
void ExpectAStopLogsTheHandshakeBeforeTheNormalTeardown(Machine& machine) {
  auto* device = machine.Device();
  {
    using Client = test_support::SlotClient<std::remove_pointer_t<decltype(device)>>;
    std::vector<std::unique_ptr<Client>> clients;
    for (ULONG ch = 0; ch < device->m_nVideoChannels; ++ch) {
      clients.push_back(std::make_unique<Client>(device, ch, 1));
      device->StartVideoChannel(ch);
      ASSERT_TRUE(AwaitBoardInputTaken(machine, ch));
    }
    platform::ClearDebugLog();
    ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
  }
  EXPECT_TRUE(test_support::WaitUntil([] { return platform::DebugLogContains("KSThread Exit"); }));
  EXPECT_EQ(DriverLifeCycleLines(), (std::vector<std::string>{"[ZR]::PnpStop", "Check Busy in !!!",
                                                              "[ZR]Check Busy out !!!", "nomal exit ==0",
                                                              "[ZR]::Stop Card Exit[0]"}));
  EXPECT_GE(LinesWith("[ZR] Busy!!! statusreg ="), 1u);
  EXPECT_EQ(machine.Board().PeekRegister(sim::reg::kVideoEnable), 0u);
  for (ULONG ch = 0; ch < device->m_nVideoChannels; ++ch) EXPECT_EQ(LoadShared(device->m_bVideoRunning[ch]), 0);
  ExpectNothingHeld(device);
}

// A started board lost while a client of channel 0 streams from it: it stops answering for good (`vanishes`) or
// reads all ones once. The client's pin meets the loss in D0 and hands the teardown to the polling thread, which
// releases everything and wakes the client. The Stop that follows releases nothing again, shows the loss, and
// returns only once the thread has ended.
template <typename Machine>
void ExpectALossInD0TornDownByTheThread(Machine& machine, bool vanishes) {
  auto* device = machine.Device();
  {
    test_support::SlotClient client(device, 0, 2);
    device->StartVideoChannel(0);
    ASSERT_TRUE(AwaitBoardInputTaken(machine, 0));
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
    ASSERT_TRUE(test_support::WaitUntil([] { return platform::DebugLogContains("KSThread Exit"); }));
    EXPECT_EQ(LinesWith(" No nomal exit ==1 "), 1u);
    ExpectNothingHeld(device);
    LARGE_INTEGER now{};
    EXPECT_EQ(KeWaitForSingleObject(&device->m_VideoSlots[0].Events[2], Executive, KernelMode, FALSE, &now),
              STATUS_SUCCESS)
        << "the client is woken";
  }

  platform::ClearDebugLog();
  ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
  EXPECT_EQ(DriverLifeCycleLines(), (std::vector<std::string>{"[ZR]::PnpStop", "[ZR]::Stop Card Exit[1]"}));
  EXPECT_EQ(device->m_hThread, nullptr);
  EXPECT_EQ(platform::RunningSystemThreads(), 0u) << "the stop returned before the thread ended";
}

}  // namespace second_generation_testing
