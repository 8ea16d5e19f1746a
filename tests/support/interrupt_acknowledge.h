// The check every family's interrupt routine takes on a started board: with the status bits `raised` (and, where
// `enableOverride` is not 0, the board's enable register set to it first), every bit the routine reads is
// acknowledged, so that the level-sensitive line drops after one call; bits never enabled stay set, as they never
// interrupted. A bit the routine claims but does not acknowledge would call it again at once, for ever.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/kernel/interrupt_lines.h"
#include "sim/register_map.h"
#include "tests/support/wait_until.h"

namespace test_support {

struct AcknowledgeCase {
  const char* name;
  uint32_t enableOverride;  // 0: the driver's own mask
  uint32_t raised;
  uint32_t statusAfter;  // bits never enabled stay set: they never interrupted
};

template <typename Machine>
void ExpectEveryStatusBitReadIsAcknowledged(Machine& machine, const AcknowledgeCase& c) {
  if (c.enableOverride != 0) machine.Board().WriteRegister(sim::reg::kIntEnable, c.enableOverride);
  platform::ResetInterruptCounters(machine.Node());
  machine.Board().RaiseStatus(c.raised);
  EXPECT_TRUE(WaitUntil([&] {
    return !machine.Board().InterruptLineAsserted() &&
           machine.Board().PeekRegister(sim::reg::kIntStatus) == c.statusAfter;
  })) << "status " << std::hex << machine.Board().PeekRegister(sim::reg::kIntStatus);
  const platform::InterruptCounters counters = platform::InterruptCountersOf(machine.Node());
  EXPECT_LE(counters.isrCalls, 2u);
  EXPECT_EQ(counters.declinedWhileAsserted, 0u);
  if constexpr (requires { machine.Device()->m_bDeviceLost; }) {
    EXPECT_EQ(machine.Device()->m_bDeviceLost, 0);  // a family without a loss state has nothing to check here
  }
}

}  // namespace test_support
