// How a simulated family-6 board is built: its PCI device ID, versions, board index, link and its eight inputs.
#pragma once

#include <array>
#include <cstdint>

#include "sim/input_state.h"

namespace sim::family6 {

// The family's one model: eight video inputs, each with its embedded audio at its own index (index 4 included), and
// no line-in.
constexpr uint16_t kOcta = 0x1601;
constexpr unsigned kVideoInputs = 8;

struct BoardConfig {
  uint16_t deviceId = kOcta;
  uint8_t hwVersion = 122;  // REG_HW_VERSION bits 8-15
  uint8_t hwMinor = 0;      // bits 16-23
  uint8_t boardIndex = 0;   // bits 24-25: 0 to 3
  uint8_t transport = 0;    // bits 28-31: 0 YUY2, 1 12-bit packed, 2 10-bit packed
  bool link5GTs = true;
  unsigned linkLanes = 4;  // 1, 2, 4 or 8
  uint32_t versionV = 0x00060101;
  uint32_t procAmpAtPowerOn = 0x80808080;  // brightness, contrast, hue and saturation 128 each
  std::array<InputState, kVideoInputs> inputs{};  // each 1920 x 1080 progressive at 60 unless set
};

}  // namespace sim::family6
