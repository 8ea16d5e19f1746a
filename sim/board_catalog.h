// The registry of simulated boards: makes the board of a hardware ID with its inputs. Callers never pick a board
// by its family; a family whose board is simulated adds its row in board_catalog.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/capture_board.h"
#include "sim/input_state.h"

namespace sim {

struct HardwareId {
  uint16_t vendorId = 0;
  uint16_t deviceId = 0;
};

// What a board is made with besides its ID. Fields a family's board has no register for are left alone.
struct BoardSetup {
  std::vector<InputState> inputs;          // from input 0; the others keep the board's default
  uint8_t transport = 0;                   // 0 YUY2, 1 12-bit packed, 2 10-bit packed
  uint8_t boardIndex = 0;                  // the board's number among boards of its kind
  std::optional<uint8_t> hardwareVersion;  // the board's own when not set
};

// The inputs a simulated board has.
struct BoardShape {
  unsigned family = 0;  // 1 to 9
  unsigned videoInputs = 0;
  unsigned lineIns = 0;
  InputState defaultInput;  // what the first input shows where the setup leaves it open
};

struct MadeBoard {
  std::unique_ptr<CaptureBoard> board;  // null when there is no simulated board for the ID
  std::string problem;                  // then why not: "no simulated board ..."
};

MadeBoard MakeBoard(HardwareId id, const BoardSetup& setup = {});
// The inputs of the board MakeBoard makes for `id`; nothing when it makes none.
std::optional<BoardShape> SimulatedShape(HardwareId id);

}  // namespace sim
