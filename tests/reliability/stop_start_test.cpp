// Stop and start of a board while every filter it publishes streams: at each stop the streams' queued reads come
// back where the family's stop ends them, the board holds nothing any more, and after the start every filter streams
// again.
#include <gtest/gtest.h>

#include "tests/reliability/repetitions.h"
#include "tests/reliability/scenario_steps.h"
#include "tests/support/capture_rig.h"

namespace {

using namespace reliability;

// Long: it runs on one board of each family, one whose streams cover what the scenario is about.
class StopStart : public ::testing::TestWithParam<test_boards::BoardRow> {};

TEST_P(StopStart, EveryFilterStreamsAgainAfterEachStopAndStart) {
  test_rig::CaptureRig rig;
  const int board = rig.Plug(EveryInputOf(GetParam()));
  ASSERT_TRUE(rig.Start(board));
  StepWatchdog watchdog("stop and start with every filter streaming");
  size_t filters = 0;
  for (int cycle = 1; cycle <= kRepetitions.lifeCycles && !HasFailure(); ++cycle) {
    DeviceStreams streams(rig.DevInst(board));
    StreamEveryFilter(rig, board, GetParam(), streams, watchdog, cycle);
    if (cycle == 1) filters = streams.Filters();
    EXPECT_EQ(streams.Filters(), filters) << watchdog.Where();

    rig.ClearLog();
    watchdog.Step("stop", cycle);
    ASSERT_TRUE(rig.Stop(board)) << watchdog.Where();
    watchdog.Step("queued reads come back after the stop", cycle);
    EXPECT_EQ(streams.AwaitReadsBack(kStreamDeadline), "") << watchdog.Where();
    watchdog.Step("applications close", cycle);
    streams.Close();
    EXPECT_TRUE(StoppedHoldingNothing(rig, board, *GetParam().family)) << watchdog.Where();

    watchdog.Step("start", cycle);
    ASSERT_TRUE(rig.Start(board)) << watchdog.Where();
  }
  EXPECT_EQ(rig.StrayDmaTransfers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Boards, StopStart, ::testing::ValuesIn(test_boards::kRepresentativeBoards),
                         test_boards::RowName{});

}  // namespace
