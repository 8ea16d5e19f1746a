// Low power and back to D0 while every filter of a board streams, through D1, D2 and D3 in turn. The board
// forgets its engine state, address windows and DMA addresses in each of them; after each return to D0 every stream
// delivers again, the power lines of the log come in order (on families that log them), and the board never writes
// outside the driver's live DMA memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/debug_log.h"
#include "tests/reliability/repetitions.h"
#include "tests/reliability/scenario_steps.h"
#include "tests/support/capture_rig.h"

namespace {

using namespace reliability;

struct LowPower {
  int state;
  std::vector<std::string> lines;  // the power lines of going there and coming back, in order
};

const LowPower kLowPowerStates[] = {
    {2, {"[ZR]PnpPowerSet other :: To =2,From=1 ", "[ZR]PnpPowerSet other :: To =1,From=2 "}},
    {3, {"[ZR]PnpPowerSet other :: To =3,From=1 ", "[ZR]PnpPowerSet other :: To =1,From=3 "}},
    {test_rig::kD3, {"[ZR]PnpPowerSet Disable :: To =4,From=1 ", "[ZR]PnpPowerSet enable :: To =1,From=4 "}},
};

// Long: it runs on one board of each family, one whose streams cover what the scenario is about.
class Power : public ::testing::TestWithParam<test_boards::BoardRow> {};

TEST_P(Power, EveryStreamDeliversAgainAfterEachReturnToD0) {
  test_rig::CaptureRig rig;
  const int board = rig.Plug(EveryInputOf(GetParam()));
  rig.ForgetStateInD3(board);  // the board forgets as much in D1 and D2
  ASSERT_TRUE(rig.Start(board));
  StepWatchdog watchdog("low power and back with streams running");
  DeviceStreams streams(rig.DevInst(board));
  StreamEveryFilter(rig, board, GetParam(), streams, watchdog, 0);
  for (int cycle = 1; cycle <= kRepetitions.lifeCycles && !HasFailure(); ++cycle) {
    const LowPower& low = kLowPowerStates[cycle % 3];
    platform::ClearDebugLog();
    watchdog.Step("to D" + std::to_string(low.state - 1), cycle);
    rig.SetPower(board, low.state);
    watchdog.Step("back to D0", cycle);
    rig.SetPower(board, test_rig::kD0);
    watchdog.Step("every stream delivers again", cycle);
    EXPECT_EQ(streams.AwaitData(kStreamDeadline), "") << watchdog.Where();
    ExpectEveryInputTaken(rig, board, GetParam(), watchdog);
    const bool logged = GetParam().family->lifeCycle != test_boards::LifeCycle::kOlderGeneration;
    EXPECT_EQ(platform::DebugLogLinesWith("[ZR]PnpPowerSet"), logged ? low.lines : std::vector<std::string>{})
        << watchdog.Where();
  }
  watchdog.Step("applications close");
  streams.Close();
  EXPECT_EQ(rig.DmaErrors(board), 0u);
  EXPECT_EQ(rig.StrayDmaTransfers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Boards, Power, ::testing::ValuesIn(test_boards::kRepresentativeBoards),
                         test_boards::RowName{});

}  // namespace
