// Which board a run plugs and what its inputs start as, from --family, --hardware-id, --transport and --inputN.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "tools/capture/emulated_machine.h"
#include "tools/capture/options.h"

namespace capture_tool {

struct BoardPlan {
  BoardRequest request;
  unsigned family = 0;
  unsigned videoInputs = 0;  // inputs the tool captures from: those of its simulated board, none when it is not simulated
};

// The board the options name (the first row of family 1, a two-input board, when they name none). Returns nothing
// and sets `error` naming the option when the options name no board of the product line, disagree, or set an input
// the board does not have.
std::optional<BoardPlan> ResolveBoard(const Options& options, std::string& error);

}  // namespace capture_tool
