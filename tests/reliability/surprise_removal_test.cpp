// A board pulled out while every filter streams: its reads turn to all ones and its engine keeps writing
// DMA. The applications' queued reads come back, the DMA memory the board may still write is quarantined (logged,
// and never freed, also by the remove that follows) and the board's later writes land in it, never in freed memory.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/repetitions.h"
#include "tests/reliability/scenario_steps.h"
#include "tests/support/capture_rig.h"
#include "tests/support/wait_until.h"

namespace {

using namespace reliability;

constexpr size_t kDmaBlocks = 4;

// Waits (generously) until the pulled-out board has written DMA after its removal at least `writes` times.
bool BoardWroteAfterRemoval(const test_rig::CaptureRig& rig, int board, uint64_t writes) {
  return test_support::WaitUntil([&] { return rig.DmaWritesAfterRemoval(board) >= writes; }, kStreamDeadline);
}

// Long: it runs on one board of each family with the reference life cycle, whose hot-plug lines and quarantine it
// reads, one whose streams cover what the scenario is about.
class SurpriseRemoval : public ::testing::TestWithParam<test_boards::BoardRow> {};

TEST_P(SurpriseRemoval, PendingReadsComeBackAndTheMemoryTheBoardStillWritesIsNeverFreed) {
  test_rig::CaptureRig rig;
  StepWatchdog watchdog("surprise removal while streaming");
  for (int cycle = 1; cycle <= kRepetitions.pullOuts && !HasFailure(); ++cycle) {
    watchdog.Step("plug and start", cycle);
    const int board = rig.Plug(EveryInputOf(GetParam()));
    ASSERT_TRUE(rig.Start(board)) << watchdog.Where();
    DeviceStreams streams(rig.DevInst(board));
    StreamEveryFilter(rig, board, GetParam(), streams, watchdog, cycle);

    rig.ClearLog();
    watchdog.Step("pull out", cycle);
    rig.PullOut(board);
    watchdog.Step("queued reads come back after the surprise removal", cycle);
    EXPECT_EQ(streams.AwaitReadsBack(kStreamDeadline), "") << watchdog.Where();
    EXPECT_EQ(rig.HotplugLines("surprise-end lost=1 quarantine=1 dma_blocks=4"), 1u) << watchdog.Where();
    watchdog.Step("applications close", cycle);
    streams.Close();

    watchdog.Step("remove", cycle);
    const uint64_t writesBeforeRemove = rig.DmaWritesAfterRemoval(board);
    rig.Remove(board);
    EXPECT_EQ(rig.HotplugLines("stop-after-free lost=1 quarantine=1 dma_blocks=4"), 1u) << watchdog.Where();
    // The remove stops the surprise-removed board first; the remove itself then finds the teardown done.
    EXPECT_EQ(rig.HotplugEvents(), (std::vector<std::string>{"surprise-begin", "surprise-end", "stop-after-free",
                                                             "stop-already-complete"}))
        << watchdog.Where();
    EXPECT_EQ(rig.LiveDmaBuffers(board), kDmaBlocks) << "quarantined blocks are never freed; " << watchdog.Where();
    watchdog.Step("the board keeps writing after the remove", cycle);
    EXPECT_TRUE(BoardWroteAfterRemoval(rig, board, writesBeforeRemove + 1)) << watchdog.Where();
    EXPECT_EQ(rig.DmaErrors(board), 0u) << watchdog.Where();
    EXPECT_EQ(rig.StrayDmaTransfers(), 0u) << "no DMA into freed memory; " << watchdog.Where();
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, SurpriseRemoval,
                         ::testing::ValuesIn(test_boards::RowsOn(test_boards::kRepresentativeBoards,
                                                                 test_boards::LifeCycle::kReference)),
                         test_boards::RowName{});

}  // namespace
