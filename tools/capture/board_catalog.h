// The boards the product line knows, for the application side: hardware IDs, board families and inputs.
// Plain types only: code built with the host's wchar_t includes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/capture/video_input.h"

namespace capture_tool {

struct CatalogBoard {
  uint16_t vendorId;
  uint16_t deviceId;
  unsigned family;  // 1 to 9
  std::optional<unsigned> videoInputs;  // those of its simulated board; nothing when the board is not simulated
  VideoInput defaultInput;              // what its simulated board's first input shows unless told otherwise
};

// Every row of the driver's hardware-ID table, in its order.
std::vector<CatalogBoard> CatalogBoards();
// "PCI\VEN_1E7B&DEV_1101".
std::string HardwareIdText(uint16_t vendorId, uint16_t deviceId);

}  // namespace capture_tool
