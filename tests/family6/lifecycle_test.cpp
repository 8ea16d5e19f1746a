// A started family-6 board taken out of service: the logged stop of a board streaming on all eight channels, and a
// board lost in D0 that its polling thread tears down once a client met the loss, after which Stop releases nothing
// again.
#include <gtest/gtest.h>

#include "tests/family6/family6_fixture.h"
#include "tests/support/second_generation_life_cycle.h"

namespace {

using family6_testing::ConfigWith;
using family6_testing::Family6Board;
using family6_testing::Input;
namespace rig = second_generation_testing;

TEST(LifeCycle, AStopLogsTheHandshakeBeforeTheNormalTeardownAndReleasesEverything) {
  Family6Board machine(ConfigWith(Input(720, 480)));
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  rig::ExpectAStopLogsTheHandshakeBeforeTheNormalTeardown(machine);
}

TEST(LifeCycle, ABoardLostInD0IsTornDownByItsThreadAndCannotBeStartedAgain) {
  for (const bool vanishes : {true, false}) {
    SCOPED_TRACE(vanishes ? "vanished" : "read all ones once");
    Family6Board machine(ConfigWith());
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    ASSERT_NO_FATAL_FAILURE(rig::ExpectALossInD0TornDownByTheThread(machine, vanishes));
    EXPECT_FALSE(NT_SUCCESS(machine.Start()));
  }
}

}  // namespace
