// Simulated boards for the rigs, from the board registry.
#include "tests/support/simulated_board.h"

#include <cstdio>
#include <cstdlib>

namespace test_boards {

std::unique_ptr<sim::CaptureBoard> MakeSimulatedBoard(BoardId id, const sim::BoardSetup& setup) {
  sim::MadeBoard made = sim::MakeBoard({id.vendorId, id.deviceId}, setup);
  if (made.board == nullptr) {
    std::fprintf(stderr, "test rig: %s\n", made.problem.c_str());
    std::abort();
  }
  return std::move(made.board);
}

}  // namespace test_boards
