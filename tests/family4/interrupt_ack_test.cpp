// The interrupt line of a family-4 board: every status bit the routine reads is acknowledged, those of sources the
// board does not have included, so that a level-sensitive line drops after one call; and only the board's own sources
// (both inputs' parts and embedded audio) are enabled.
#include <gtest/gtest.h>

#include "tests/family4/family4_fixture.h"
#include "tests/support/interrupt_acknowledge.h"

namespace {

using family4_testing::Family4Board;

TEST(InterruptAcknowledge, EveryStatusBitReadIsAcknowledgedAndTheLineDropsAfterOneCall) {
  const test_support::AcknowledgeCase cases[] = {
      {"its own sources", 0, 0x303, 0},
      {"unused bits only: never enabled", 0, 0xF0FCFC, 0xF0FCFC},
      // A board that enables every bit by itself (after a firmware reset, say): the other channels' bits, the
      // line-in's and bits no source takes are still acknowledged.
      {"bits the board enabled itself", 0x3FFFF, 0x31F0F, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Family4Board machine;
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    test_support::ExpectEveryStatusBitReadIsAcknowledged(machine, c);
  }
}

}  // namespace
