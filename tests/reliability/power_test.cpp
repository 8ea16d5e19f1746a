// D0 to D3 and back while every filter of a family-1 board streams. The board forgets its engine state, address
// windows and DMA addresses in D3; after each return to D0 every stream delivers again and the board never writes
// outside the driver's live DMA memory.
#include <gtest/gtest.h>

#include "tests/reliability/reliability_rig.h"
#include "tests/reliability/repetitions.h"
#include "tests/reliability/scenario_steps.h"

namespace {

using namespace reliability;

TEST(Power, EveryStreamDeliversAgainAfterEachReturnToD0) {
  ReliabilityRig rig;
  const int board = rig.Plug({kDualLineInBoard});
  rig.ForgetStateInD3(board);
  ASSERT_TRUE(rig.Start(board));
  StepWatchdog watchdog("D0 to D3 and back with streams running");
  DeviceStreams streams(rig.DevInst(board));
  StreamEveryFilter(streams, watchdog, 0);
  for (int cycle = 1; cycle <= kRepetitions.lifeCycles && !HasFailure(); ++cycle) {
    watchdog.Step("to D3", cycle);
    rig.SetPower(board, kD3);
    watchdog.Step("back to D0", cycle);
    rig.SetPower(board, kD0);
    watchdog.Step("every stream delivers again", cycle);
    EXPECT_EQ(streams.AwaitData(kStreamDeadline), "") << watchdog.Where();
  }
  watchdog.Step("applications close");
  streams.Close();
  EXPECT_EQ(rig.DmaErrors(board), 0u);
  EXPECT_EQ(rig.StrayDmaTransfers(), 0u);
}

}  // namespace
