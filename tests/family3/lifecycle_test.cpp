// A started family-3 board taken out of service: the logged stop of a streaming board, and a board lost in D0 that
// its polling thread tears down once a client met the loss, after which Stop releases nothing again.
#include <gtest/gtest.h>

#include "driver/common/pci_ids.h"
#include "tests/family3/family3_fixture.h"
#include "tests/support/second_generation_life_cycle.h"

namespace {

using family3_testing::ConfigWith;
using family3_testing::Factories;
using family3_testing::Family3Board;
namespace rig = second_generation_testing;

// The stop of a board streaming on every channel: the handshake before the normal teardown.
TEST(LifeCycle, AStopLogsTheHandshakeBeforeTheNormalTeardownAndReleasesEverything) {
  Family3Board machine(ConfigWith(pci_ids::family3::kQuad));
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  ASSERT_EQ(machine.Device()->m_nVideoChannels, 4u);
  rig::ExpectAStopLogsTheHandshakeBeforeTheNormalTeardown(machine);
}

// A board lost in D0 is torn down by its polling thread, its audio factory included; a later Start of the same
// device fails and gives back what it took.
TEST(LifeCycle, ABoardLostInD0IsTornDownByItsThreadAndCannotBeStartedAgain) {
  for (const bool vanishes : {true, false}) {
    SCOPED_TRACE(vanishes ? "vanished" : "read all ones once");
    Family3Board machine(ConfigWith(pci_ids::family3::kSingleWithAudio), Factories::kEmbeddedAudio);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    ASSERT_NE(machine.Device()->m_pAudioFactory[0], nullptr);
    ASSERT_NO_FATAL_FAILURE(rig::ExpectALossInD0TornDownByTheThread(machine, vanishes));
    // The node is removed after the failed start; the machine checks there that its pool came back.
    EXPECT_FALSE(NT_SUCCESS(machine.Start()));
  }
}

}  // namespace
