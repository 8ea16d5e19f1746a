// A started family-2 board taken out of service: the logged stop of an idle board, a board lost in D0 that its
// polling thread tears down once a client met the loss, and Stop racing that teardown.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <random>
#include <string>
#include <thread>

#include "platform/kernel/debug_log.h"
#include "tests/family2/family2_fixture.h"
#include "tests/support/second_generation_life_cycle.h"

namespace {

using family2_testing::Factories;
using family2_testing::Family2Board;
using family2_testing::SlotClient;
using test_support::WaitUntil;
namespace rig = second_generation_testing;
using rig::LinesWith;

sim::family2::BoardConfig StreamingBoard() {
  sim::family2::BoardConfig config;
  config.input = family2_testing::Input(1920, 1080);
  return config;
}

// The stop of a streaming board with its embedded-audio factory: the handshake before the normal teardown.
TEST(LifeCycle, AStopLogsTheHandshakeBeforeTheNormalTeardownAndReleasesEverything) {
  Family2Board machine(StreamingBoard(), Factories::kEmbeddedAudio);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  ASSERT_NE(machine.Device()->m_pAudioFactory[0], nullptr);
  rig::ExpectAStopLogsTheHandshakeBeforeTheNormalTeardown(machine);
}

// A board lost in D0 is torn down by its polling thread, its audio factory included; a later Start of the same
// device fails and gives back what it took.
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
    ASSERT_NO_FATAL_FAILURE(rig::ExpectALossInD0TornDownByTheThread(machine, c.vanishes));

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
      SlotClient client(device, 0, 0);
      device->StartVideoChannel(0);
      ASSERT_TRUE(WaitUntil([&] { return LoadShared(device->m_bNoSignal[0]) == 0; }));
      platform::ClearDebugLog();
      const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(random));
      std::thread pin([&] {
        std::this_thread::sleep_for(delay);
        machine.Board().Vanish();
        // A pin meets the board only inside a channel start or stop, under the board-access guard that the Stop
        // closes before it unmaps the registers.
        if (device->BeginBoardAccess()) {
          device->ReadRegister(forms::reg::kControl);
          device->EndBoardAccess();
        }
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
    rig::ExpectNothingHeld(device);
  }
}

}  // namespace
