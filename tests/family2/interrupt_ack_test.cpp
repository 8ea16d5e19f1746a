// The interrupt line of a family-2 board: every status bit the routine reads is acknowledged, those of sources the
// board does not have included, so that a level-sensitive line drops after one call.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/kernel/interrupt_lines.h"
#include "sim/family2/registers.h"
#include "tests/family2/family2_fixture.h"

namespace {

using family2_testing::Family2Board;
using test_support::WaitUntil;
namespace simreg = sim::family2::reg;

TEST(InterruptAcknowledge, EveryStatusBitReadIsAcknowledgedAndTheLineDropsAfterOneCall) {
  struct Case {
    const char* name;
    uint32_t enableOverride;  // 0: the driver's own mask
    uint32_t raised;
    uint32_t statusAfter;  // bits never enabled stay set: they never interrupted
  } cases[] = {
      {"the board's own sources", 0, 0x101, 0},
      {"unused bits only: never enabled", 0, 0xF0F0F0, 0xF0F0F0},
      // A board that enables every bit by itself (after a firmware reset, say): the line-in's bit on a model without
      // one, and bits no source takes, are still acknowledged.
      {"bits the board enabled itself", 0x3FFFF, 0x21A06, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::family2::BoardConfig config;
    config.deviceId = 0x1201;
    Family2Board machine(config);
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
