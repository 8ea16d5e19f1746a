// The interrupt line of a family-5 board: every status bit the routine reads is acknowledged, bits of no source
// included, so that a level-sensitive line drops after one call; and only the board's own sources are enabled.
#include <gtest/gtest.h>

#include "tests/family5/family5_fixture.h"
#include "tests/support/interrupt_acknowledge.h"

namespace {

using family5_testing::ConfigWith;
using family5_testing::Family5Board;

TEST(InterruptAcknowledge, EveryStatusBitReadIsAcknowledgedAndTheLineDropsAfterOneCall) {
  const test_support::AcknowledgeCase cases[] = {
      {"four inputs and their audio: their own sources", 0, 0xF0F, 0},
      {"the line-in's and unused bits: never enabled", 0, 0xF0F0F0, 0xF0F0F0},
      // A board that enables every bit by itself (after a firmware reset, say): the line-in bit the model does not
      // have, and bits no source takes, are still acknowledged.
      {"bits the board enabled itself", 0x3FFFF, 0x31FFF, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Family5Board machine(ConfigWith());
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    test_support::ExpectEveryStatusBitReadIsAcknowledged(machine, c);
  }
}

}  // namespace
