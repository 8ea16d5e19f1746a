// The interrupt line of a family-1 board: which status bits the driver enables, that every status bit the routine
// reads is acknowledged, and that a stop masks the board before the routine starts declining.
#include <gtest/gtest.h>

#include <thread>

#include "platform/kernel/interrupt_lines.h"
#include "sim/family1/registers.h"
#include "tests/family1/family1_fixture.h"
#include "tests/support/interrupt_acknowledge.h"

namespace {

using family1_testing::Family1Board;
using test_support::WaitUntil;
namespace simreg = sim::family1::reg;
namespace ids = pci_ids::family1;

sim::family1::BoardConfig ConfigOf(USHORT deviceId) {
  sim::family1::BoardConfig config;
  config.deviceId = deviceId;
  return config;
}

TEST(InterruptEnable, OnlyTheStatusBitsOfTheBoardsChannelsAreEnabled) {
  struct Case {
    USHORT deviceId;
    uint32_t mask;  // frame parts of each input, audio halves of each input, the line-in's halves (bit 12)
  } cases[] = {
      {ids::kSingle, 0x101}, {ids::kSingleLineIn, 0x1101}, {ids::kDual, 0x303},
      {ids::kDualLineIn, 0x1303}, {ids::kQuadLineIn, 0x1F0F},
  };
  for (const Case& c : cases) {
    Family1Board machine(ConfigOf(c.deviceId));
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS) << std::hex << c.deviceId;
    EXPECT_EQ(machine.Board().PeekRegister(simreg::kIntEnable), c.mask) << std::hex << c.deviceId;
    // An engine restart under a running channel enables the same bits again.
    machine.Board().WriteRegister(simreg::kControl, 0);
    machine.Device()->StartVideoChannel(0);
    EXPECT_EQ(machine.Board().PeekRegister(simreg::kIntEnable), c.mask) << std::hex << c.deviceId;
    machine.Device()->StopVideoChannel(0);
  }
}

TEST(InterruptAcknowledge, EveryStatusBitReadIsAcknowledgedAndTheLineDropsAfterOneCall) {
  const test_support::AcknowledgeCase cases[] = {
      {"bits of absent channels beside present ones", 0, 0x605, 0},
      {"unused bits only: never enabled", 0, 0xF0F0F0, 0xF0F0F0},
      // A board that enables every bit by itself (after a firmware reset, say): bits no channel takes are still
      // acknowledged.
      {"absent and unused bits the board enabled itself", 0x3FFFF, 0x20605, 0},
  };
  for (const test_support::AcknowledgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Family1Board machine(ConfigOf(ids::kDual));  // two inputs: bits 2, 3, 10 and 11 have no channel
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    test_support::ExpectEveryStatusBitReadIsAcknowledged(machine, c);
  }
}

TEST(InterruptAcknowledge, AStopMasksTheBoardBeforeTheRoutineDeclines) {
  Family1Board machine(ConfigOf(ids::kDualLineIn));
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family1::Device* device = machine.Device();
  device->StartVideoChannel(0);
  device->StartVideoChannel(1);
  device->StartAudioChannel(0);
  device->StartAudioChannel(family1::kLineInIndex);
  ASSERT_TRUE(WaitUntil([&] { return platform::InterruptCountersOf(machine.Node()).isrCalls > 20; }));
  for (int stop = 0; stop < 3; ++stop) {
    platform::ResetInterruptCounters(machine.Node());
    ASSERT_EQ(machine.Machine().Stop(machine.Node()), STATUS_SUCCESS);
    // A call that began just before the mask may still find the routine declining; never more than that one.
    EXPECT_LE(platform::InterruptCountersOf(machine.Node()).declinedWhileAsserted, 1u) << "stop " << stop;
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    device = machine.Device();
    device->StartVideoChannel(0);
    device->StartAudioChannel(0);
    ASSERT_TRUE(WaitUntil([&] { return platform::InterruptCountersOf(machine.Node()).isrCalls > 20; }));
  }
}

}  // namespace
