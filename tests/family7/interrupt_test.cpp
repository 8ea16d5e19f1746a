// The interrupt line of a family-7 board: every status bit the routine reads is acknowledged, the bits of no source
// its driver serves included (the board's start enables eighteen), so that a level-sensitive line drops after one
// call.
#include <gtest/gtest.h>

#include "tests/family7/family7_fixture.h"
#include "tests/support/interrupt_acknowledge.h"

namespace {

using family7_testing::Family7Board;

TEST(InterruptAcknowledge, EveryStatusBitReadIsAcknowledgedAndTheLineDropsAfterOneCall) {
  const test_support::AcknowledgeCase cases[] = {
      {"the eight inputs' parts", 0, 0xFF, 0},
      {"enabled bits the driver serves no source of", 0, 0x3FF00, 0},
      {"bits never enabled", 0, 0xFC0000, 0xFC0000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Family7Board machine;
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    test_support::ExpectEveryStatusBitReadIsAcknowledged(machine, c);
  }
}

}  // namespace
