// The interrupt line of a family-2 board: every status bit the routine reads is acknowledged, those of sources the
// board does not have included, so that a level-sensitive line drops after one call.
#include <gtest/gtest.h>

#include "tests/family2/family2_fixture.h"
#include "tests/support/interrupt_acknowledge.h"

namespace {

using family2_testing::Family2Board;

TEST(InterruptAcknowledge, EveryStatusBitReadIsAcknowledgedAndTheLineDropsAfterOneCall) {
  const test_support::AcknowledgeCase cases[] = {
      {"the board's own sources", 0, 0x101, 0},
      {"unused bits only: never enabled", 0, 0xF0F0F0, 0xF0F0F0},
      // A board that enables every bit by itself (after a firmware reset, say): the line-in's bit on a model without
      // one, and bits no source takes, are still acknowledged.
      {"bits the board enabled itself", 0x3FFFF, 0x21A06, 0},
  };
  for (const test_support::AcknowledgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim::family2::BoardConfig config;
    config.deviceId = 0x1201;
    Family2Board machine(config);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    test_support::ExpectEveryStatusBitReadIsAcknowledged(machine, c);
  }
}

}  // namespace
