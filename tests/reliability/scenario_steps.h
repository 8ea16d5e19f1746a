// Steps the reliability scenarios share: the boards they use, their deadlines, and streaming every filter of a
// board until each delivers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <utility>

#include "tests/reliability/capture_streams.h"
#include "tests/reliability/step_watchdog.h"
#include "tests/support/board_rows.h"
#include "tests/support/capture_rig.h"

namespace reliability {

constexpr test_boards::BoardId kSingleBoard = test_boards::kSingle.id;  // one video input
constexpr test_boards::BoardId kDualBoard = test_boards::kDual.id;      // two video inputs

// Under ThreadSanitizer every copy is many times slower: the boards' inputs there are small as well as slow, so
// that every stream of a board still gets whole frames while the machine runs the other tests.
#if defined(__SANITIZE_THREAD__)
constexpr uint32_t kInputWidth = 640;
constexpr uint32_t kInputHeight = 480;
#else
constexpr uint32_t kInputWidth = 1920;
constexpr uint32_t kInputHeight = 1080;
#endif

// The picture size the scenarios stream from a board of `family`: the one above, or the family's default input where
// that is smaller (family 3 takes standard-definition inputs only).
inline std::pair<uint32_t, uint32_t> InputSizeFor(const test_boards::FamilyFacts& family) {
  if (family.defaultInput.width < kInputWidth) return {family.defaultInput.width, family.defaultInput.height};
  return {kInputWidth, kInputHeight};
}

// A board of `id` whose every input shows a `width` x `height` picture at `rate` pictures a second.
inline test_rig::RigBoard EveryInputAt(test_boards::BoardId id, uint32_t width, uint32_t height,
                                       uint32_t rate = test_rig::kDefaultInputRate, uint8_t boardIndex = 0) {
  return test_rig::RigBoard{id, boardIndex, {}, test_rig::RigInput{true, width, height, false, rate}, std::nullopt};
}

// A board of `row` whose every input shows the picture the scenarios stream from its family (InputSizeFor): one the
// family takes, so that its streams carry pictures and not the message frames of a refused input.
inline test_rig::RigBoard EveryInputOf(const test_boards::BoardRow& row) {
  const auto [width, height] = InputSizeFor(*row.family);
  return EveryInputAt(row.id, width, height);
}

// How long a stream may take to deliver, or its queued reads to come back: generous, never a measure of speed.
constexpr std::chrono::seconds kStreamDeadline(30);

// Since the log was cleared the board stopped once, cleanly: its family's clean-stop line came once and none of its
// DMA memory is left.
inline ::testing::AssertionResult StoppedHoldingNothing(const test_rig::CaptureRig& rig, int board,
                                                        const test_boards::FamilyFacts& family) {
  const size_t lines = rig.LogLines(family.cleanStopLine);
  const size_t buffers = rig.LiveDmaBuffers(board);
  if (lines == 1 && buffers == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << lines << " lines with \"" << family.cleanStopLine << "\" (one expected), "
                                       << buffers << " DMA buffers left (none expected)";
}

// The seed of a seeded scenario: OSTREL_RELIABILITY_SEED replays a run whose failure printed it.
inline uint64_t ScenarioSeed() {
  if (const char* text = std::getenv("OSTREL_RELIABILITY_SEED")) return std::strtoull(text, nullptr, 0);
  return std::random_device{}();
}

// The driver has taken every video input of the board (it waits generously): the frames its streams deliver are
// then the board's pictures. An input it refused would deliver message frames, which count as data too.
inline void ExpectEveryInputTaken(const test_rig::CaptureRig& rig, int board, const test_boards::BoardRow& row,
                                  const StepWatchdog& watchdog) {
  for (unsigned channel = 0; channel < row.videoInputs; ++channel)
    EXPECT_TRUE(rig.WaitForStableInput(board, channel))
        << "the driver has not taken the input of channel " << channel << "; " << watchdog.Where();
}

// Opens every capture filter of the board and waits until each of its capture pins delivers a frame and the driver
// has taken each of its video inputs.
inline void StreamEveryFilter(const test_rig::CaptureRig& rig, int board, const test_boards::BoardRow& row,
                              DeviceStreams& streams, StepWatchdog& watchdog, int cycle) {
  watchdog.Step("open every filter and stream", cycle);
  std::string error;
  EXPECT_TRUE(streams.Open(error)) << error << " (" << watchdog.Where() << ")";
  EXPECT_EQ(streams.AwaitData(kStreamDeadline), "") << watchdog.Where();
  ExpectEveryInputTaken(rig, board, row, watchdog);
}

}  // namespace reliability
