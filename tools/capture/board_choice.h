// Which board a run plugs, what its inputs start as and input 1's preview format, from --family, --hardware-id,
// --transport, --inputN and --preview, and the family's demo where they leave these open.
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
  std::optional<FormatRequest> preview;  // input 1's preview pin; empty for none
  std::optional<uint32_t> settings;      // the board's settings value saved before capturing; empty for none
};

// The board the options name (family 1's demo board, a two-input board, when they name none). Returns nothing
// and sets `error` naming the option when the options name no board of the product line, disagree, or set an input
// the board does not have.
std::optional<BoardPlan> ResolveBoard(const Options& options, std::string& error);

}  // namespace capture_tool
