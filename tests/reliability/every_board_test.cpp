// Every board of the table, as an application meets it: it publishes a video capture filter per input, an audio one
// per input whose audio has one and one per line-in, every capture pin of them delivers, and a stop leaves the board holding nothing.
#include <gtest/gtest.h>

#include "tests/reliability/scenario_steps.h"
#include "tests/support/capture_rig.h"

namespace {

using namespace reliability;

class EveryBoard : public ::testing::TestWithParam<test_boards::BoardRow> {};

TEST_P(EveryBoard, EachFilterItsInputsCallForStreamsAndAStopFreesEverything) {
  const test_boards::BoardRow& row = GetParam();
  test_rig::CaptureRig rig;
  const int board = rig.Plug(EveryInputOf(row));
  ASSERT_TRUE(rig.Start(board));
  StepWatchdog watchdog(std::string("every filter of ") + row.name + " streams");
  {
    DeviceStreams streams(rig.DevInst(board));
    StreamEveryFilter(rig, board, row, streams, watchdog, 1);
    EXPECT_EQ(streams.Filters(), (row.inputAudio ? 2 : 1) * row.videoInputs + row.lineIns);
    rig.ClearLog();
    watchdog.Step("stop", 1);
    ASSERT_TRUE(rig.Stop(board)) << watchdog.Where();
    EXPECT_EQ(streams.AwaitReadsBack(kStreamDeadline), "") << watchdog.Where();
  }
  EXPECT_TRUE(StoppedHoldingNothing(rig, board, *row.family));
  EXPECT_EQ(rig.StrayDmaTransfers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Boards, EveryBoard, ::testing::ValuesIn(test_boards::kEveryBoard), test_boards::RowName{});

}  // namespace
