// Several family-1 boards at once, each channel with 16 clients: the boards are added, started, streamed and
// removed in an order drawn from a seeded generator. The seed is printed with every failure and replays the run
// when set in OSTREL_RELIABILITY_SEED.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/reliability/repetitions.h"
#include "tests/reliability/scenario_steps.h"
#include "tests/support/capture_rig.h"

namespace {

using namespace reliability;

constexpr unsigned kClientsPerChannel = 16;
// Small pictures at a low rate: sixteen clients per channel copy and scale every frame, and the scenario is about
// order, not throughput. The boards number their filters apart by their board index.
const test_rig::RigBoard kBoards[] = {EveryInputAt(kSingleBoard, 640, 480, 10, 0),
                                      EveryInputAt(kDualBoard, 640, 480, 10, 1)};

enum class Step { kAdd, kStart, kStream, kRemove };
const char* const kStepNames[] = {"add", "start", "stream", "remove"};

struct Action {
  size_t board;
  Step step;
};

// Each board goes through add, start, stream and remove in that order; the boards' steps interleave at random.
std::vector<Action> DrawOrder(std::mt19937_64& random) {
  std::vector<int> next(std::size(kBoards), 0);
  std::vector<Action> order;
  for (size_t left = 4 * std::size(kBoards); left > 0; --left) {
    std::vector<size_t> ready;
    for (size_t b = 0; b < next.size(); ++b)
      if (next[b] < 4) ready.push_back(b);
    const size_t board = ready[std::uniform_int_distribution<size_t>(0, ready.size() - 1)(random)];
    order.push_back(Action{board, static_cast<Step>(next[board]++)});
  }
  return order;
}

std::string Describe(const std::vector<Action>& order) {
  std::string text;
  for (const Action& action : order) text += std::string(kStepNames[static_cast<int>(action.step)]) + " " +
                                             std::to_string(action.board) + ", ";
  return text;
}

TEST(SeveralBoards, AddStartStreamAndRemoveInASeededOrder) {
  const uint64_t seed = ScenarioSeed();
  const std::string replay = "OSTREL_RELIABILITY_SEED=" + std::to_string(seed);
  std::printf("several boards: %s\n", replay.c_str());
  SCOPED_TRACE(replay);
  StepWatchdog watchdog("several boards in a seeded order", replay);
  std::mt19937_64 random(seed);
  test_rig::CaptureRig rig;
  std::vector<int> boards(std::size(kBoards), -1);  // each board's number in the rig, once plugged
  for (int round = 1; round <= kRepetitions.seededRounds && !HasFailure(); ++round) {
    const std::vector<Action> order = DrawOrder(random);
    SCOPED_TRACE("round " + std::to_string(round) + ": " + Describe(order));
    std::vector<std::unique_ptr<DeviceStreams>> streams(std::size(kBoards));
    for (const Action& action : order) {
      int& board = boards[action.board];
      watchdog.Step(std::string(kStepNames[static_cast<int>(action.step)]) + " board " + std::to_string(action.board),
                    round);
      switch (action.step) {
        case Step::kAdd:
          if (board < 0) board = rig.Plug(kBoards[action.board]);
          else rig.Replug(board);
          break;
        case Step::kStart:
          ASSERT_TRUE(rig.Start(board)) << watchdog.Where();
          break;
        case Step::kStream: {
          streams[action.board] = std::make_unique<DeviceStreams>(rig.DevInst(board), kClientsPerChannel);
          std::string error;
          ASSERT_TRUE(streams[action.board]->Open(error)) << error << "; " << watchdog.Where();
          EXPECT_EQ(streams[action.board]->Pins() % kClientsPerChannel, 0u);
          EXPECT_EQ(streams[action.board]->AwaitData(kStreamDeadline), "") << watchdog.Where();
          break;
        }
        case Step::kRemove:
          EXPECT_TRUE(rig.QueryRemove(board)) << watchdog.Where();
          streams[action.board].reset();  // its applications close, the other boards' go on streaming
          rig.Remove(board);
          EXPECT_EQ(rig.LiveDmaBuffers(board), 0u) << watchdog.Where() << "\n" << rig.HotplugLog();
          break;
      }
    }
  }
  EXPECT_EQ(rig.StrayDmaTransfers(), 0u);
}

}  // namespace
