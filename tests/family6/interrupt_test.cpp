// The interrupt line of a family-6 board: every status bit the routine reads is acknowledged, bits of no source
// included, so that a level-sensitive line drops after one call; only the board's sixteen sources are enabled; and
// bit 12 is the half of embedded-audio channel 4, whose halves reach its slots as every channel's do.
#include <gtest/gtest.h>

#include <string>

#include "tests/family6/family6_fixture.h"
#include "tests/support/audio_halves.h"
#include "tests/support/interrupt_acknowledge.h"

namespace {

using family6_testing::ConfigWith;
using family6_testing::Family6Board;

TEST(InterruptAcknowledge, EveryStatusBitReadIsAcknowledgedAndTheLineDropsAfterOneCall) {
  const test_support::AcknowledgeCase cases[] = {
      {"eight inputs and their audio: their own sources", 0, 0xFFFF, 0},
      {"bits of no source: never enabled", 0, 0xFF0000, 0xFF0000},
      // A board that enables every bit by itself (after a firmware reset, say): bits no source takes are still
      // acknowledged.
      {"bits the board enabled itself", 0x3FFFF, 0x3FFFF, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Family6Board machine(ConfigWith());
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    test_support::ExpectEveryStatusBitReadIsAcknowledged(machine, c);
  }
}

// Audio channel a is the embedded audio of video channel a, its area at the end of the channel's half of the pair
// buffer; channel 4's halves come with bit 12, which is not a line-in here.
TEST(AudioCapture, HalvesOfEachChannelsEmbeddedAudioReachItsSlotsInOrder) {
  Family6Board machine(ConfigWith());
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family6::Device* device = machine.Device();
  for (ULONG a : {4u, 1u, 7u}) {
    SCOPED_TRACE("audio channel " + std::to_string(a));
    for (ULONG slot : {0u, 15u}) ASSERT_EQ(device->AllocAudioBuffer(a, slot), 0);
    device->StartAudioChannel(a);
    for (ULONG slot : {0u, 15u}) {
      ASSERT_NO_FATAL_FAILURE(
          test_support::ExpectWholeHalvesOfTheToneInOrder(device, a, slot, family6::kAudioChunkSize, a));
    }
    device->StopAudioChannel(a);
    for (ULONG slot : {0u, 15u}) device->ReleaseAudioBuffer(a, slot);
  }
  EXPECT_EQ(machine.Board().DmaErrors(), 0u);
}

}  // namespace
