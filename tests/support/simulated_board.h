// The rigs' way to a simulated board: a row's hardware ID through the board registry, never a choice by family.
#pragma once

#include <memory>

#include "sim/board_catalog.h"
#include "tests/support/board_rows.h"

namespace test_boards {

// The board of `id`; stops the run naming the ID when the registry makes none (a row without a simulated board).
std::unique_ptr<sim::CaptureBoard> MakeSimulatedBoard(BoardId id, const sim::BoardSetup& setup);

}  // namespace test_boards
