// The interrupt line of a family-3 board: every status bit the routine reads is acknowledged, those of sources the
// model does not have included, so that a level-sensitive line drops after one call; and only the model's own
// sources are enabled.
#include <gtest/gtest.h>

#include <string>

#include "driver/common/pci_ids.h"
#include "platform/kernel/interrupt_lines.h"
#include "sim/family3/registers.h"
#include "tests/family3/family3_fixture.h"

namespace {

using family3_testing::ConfigWith;
using family3_testing::Family3Board;
using test_support::WaitUntil;
namespace simreg = sim::family3::reg;

TEST(InterruptAcknowledge, EveryStatusBitReadIsAcknowledgedAndTheLineDropsAfterOneCall) {
  struct Case {
    const char* name;
    USHORT deviceId;
    uint32_t enableOverride;  // 0: the driver's own mask
    uint32_t raised;
    uint32_t statusAfter;  // bits never enabled stay set: they never interrupted
  } cases[] = {
      {"one input: its own sources", pci_ids::family3::kSingleWithAudio, 0, 0x101, 0},
      {"four inputs: their own sources", pci_ids::family3::kQuad, 0, 0xF, 0},
      {"four inputs: an audio bit is never enabled", pci_ids::family3::kQuad, 0, 0x100, 0x100},
      {"unused bits only: never enabled", pci_ids::family3::kSingleWithAudio, 0, 0xF0F0F0, 0xF0F0F0},
      // A board that enables every bit by itself (after a firmware reset, say): the other inputs' bits and the audio
      // bits on a model without them, and bits no source takes, are still acknowledged.
      {"one input: bits the board enabled itself", pci_ids::family3::kSingleWithAudio, 0x3FFFF, 0x21A0E, 0},
      {"four inputs: bits the board enabled itself", pci_ids::family3::kQuad, 0x3FFFF, 0x31F0F, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Family3Board machine(ConfigWith(c.deviceId));
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    if (c.enableOverride != 0) machine.Board().WriteRegister(simreg::kIntEnable, c.enableOverride);
    platform::ResetInterruptCounters(machine.Node());
    machine.Board().RaiseStatus(c.raised);
    EXPECT_TRUE(WaitUntil([&] {
      return !machine.Board().InterruptLineAsserted() &&
             machine.Board().PeekRegister(simreg::kIntStatus) == c.statusAfter;
    })) << "status " << std::hex << machine.Board().PeekRegister(simreg::kIntStatus);
    const platform::InterruptCounters counters = platform::InterruptCountersOf(machine.Node());
    EXPECT_LE(counters.isrCalls, 2u);
    EXPECT_EQ(counters.declinedWhileAsserted, 0u);
    EXPECT_EQ(machine.Device()->m_bDeviceLost, 0);
  }
}

}  // namespace
