// The interrupt line of a family-3 board: every status bit the routine reads is acknowledged, those of sources the
// model does not have included, so that a level-sensitive line drops after one call; and only the model's own
// sources are enabled.
#include <gtest/gtest.h>

#include "driver/common/pci_ids.h"
#include "tests/family3/family3_fixture.h"
#include "tests/support/interrupt_acknowledge.h"

namespace {

using family3_testing::ConfigWith;
using family3_testing::Family3Board;

TEST(InterruptAcknowledge, EveryStatusBitReadIsAcknowledgedAndTheLineDropsAfterOneCall) {
  const struct {
    USHORT deviceId;
    test_support::AcknowledgeCase acknowledge;
  } cases[] = {
      {pci_ids::family3::kSingleWithAudio, {"one input: its own sources", 0, 0x101, 0}},
      {pci_ids::family3::kQuad, {"four inputs: their own sources", 0, 0xF, 0}},
      {pci_ids::family3::kQuad, {"four inputs: an audio bit is never enabled", 0, 0x100, 0x100}},
      {pci_ids::family3::kSingleWithAudio, {"unused bits only: never enabled", 0, 0xF0F0F0, 0xF0F0F0}},
      // A board that enables every bit by itself (after a firmware reset, say): the other inputs' bits and the audio
      // bits on a model without them, and bits no source takes, are still acknowledged.
      {pci_ids::family3::kSingleWithAudio, {"one input: bits the board enabled itself", 0x3FFFF, 0x21A0E, 0}},
      {pci_ids::family3::kQuad, {"four inputs: bits the board enabled itself", 0x3FFFF, 0x31F0F, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.acknowledge.name);
    Family3Board machine(ConfigWith(c.deviceId));
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    test_support::ExpectEveryStatusBitReadIsAcknowledged(machine, c.acknowledge);
  }
}

}  // namespace
