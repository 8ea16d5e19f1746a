// Remove and re-add of a board while every filter it publishes streams: the query-remove reaches the
// driver while the streams run, the applications close, the remove leaves nothing behind, and the re-added board's
// filters all stream again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reliability/repetitions.h"
#include "tests/reliability/scenario_steps.h"
#include "tests/support/capture_rig.h"

namespace {

using namespace reliability;

// Long: it runs on one board of each family with the reference life cycle, whose hot-plug lines it reads, one whose
// streams cover what the scenario is about.
class RemoveReAdd : public ::testing::TestWithParam<test_boards::BoardRow> {};

TEST_P(RemoveReAdd, EveryFilterStreamsAgainAfterEachRemoveAndReAdd) {
  test_rig::CaptureRig rig;
  const int board = rig.Plug(EveryInputOf(GetParam()));
  ASSERT_TRUE(rig.Start(board));
  StepWatchdog watchdog("remove and re-add with every filter streaming");
  size_t filters = 0;
  for (int cycle = 1; cycle <= kRepetitions.lifeCycles && !HasFailure(); ++cycle) {
    DeviceStreams streams(rig.DevInst(board));
    StreamEveryFilter(rig, board, GetParam(), streams, watchdog, cycle);
    if (cycle == 1) filters = streams.Filters();
    EXPECT_EQ(streams.Filters(), filters) << watchdog.Where();

    rig.ClearLog();
    watchdog.Step("query remove", cycle);
    EXPECT_TRUE(rig.QueryRemove(board)) << watchdog.Where();
    // Applications close their handles when told that the device is about to go; the remove follows.
    watchdog.Step("applications close", cycle);
    streams.Close();
    watchdog.Step("remove", cycle);
    rig.Remove(board);
    // The class driver stops the started board before its remove, which then finds the teardown done.
    EXPECT_EQ(rig.HotplugEvents(), (std::vector<std::string>{"query-remove", "stop-after-free", "stop-already-complete"}))
        << watchdog.Where();
    EXPECT_TRUE(StoppedHoldingNothing(rig, board, *GetParam().family)) << watchdog.Where();

    watchdog.Step("re-add and start", cycle);
    rig.Replug(board);
    ASSERT_TRUE(rig.Start(board)) << watchdog.Where();
  }
  EXPECT_EQ(rig.StrayDmaTransfers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Boards, RemoveReAdd,
                         ::testing::ValuesIn(test_boards::RowsOn(test_boards::kRepresentativeBoards,
                                                                 test_boards::LifeCycle::kReference)),
                         test_boards::RowName{});

}  // namespace
