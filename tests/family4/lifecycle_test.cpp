// A started family-4 board taken out of service: the logged stop of a streaming board, and a board lost in D0 that
// its polling thread tears down once a client met the loss, after which a Start fails and gives back what it took.
#include <gtest/gtest.h>

#include "tests/family4/family4_fixture.h"
#include "tests/support/second_generation_life_cycle.h"

namespace {

using family4_testing::ConfigWith;
using family4_testing::Factories;
using family4_testing::Family4Board;
namespace rig = second_generation_testing;

TEST(LifeCycle, AStopLogsTheHandshakeBeforeTheNormalTeardownAndReleasesEverything) {
  Family4Board machine;
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  rig::ExpectAStopLogsTheHandshakeBeforeTheNormalTeardown(machine);
}

TEST(LifeCycle, ABoardLostInD0IsTornDownByItsThreadAndCannotBeStartedAgain) {
  for (const bool vanishes : {true, false}) {
    SCOPED_TRACE(vanishes ? "vanished" : "read all ones once");
    Family4Board machine(ConfigWith(), Factories::kEmbeddedAudio);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    ASSERT_NE(machine.Device()->m_pAudioFactory[0], nullptr);
    ASSERT_NO_FATAL_FAILURE(rig::ExpectALossInD0TornDownByTheThread(machine, vanishes));
    EXPECT_FALSE(NT_SUCCESS(machine.Start()));
  }
}

}  // namespace
