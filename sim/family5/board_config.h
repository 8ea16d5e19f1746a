// How a simulated family-5 board is built: its PCI device ID, versions, board index, link and its four inputs.
#pragma once

#include <array>
#include <cstdint>

#include "sim/input_state.h"

namespace sim::family5 {

// The family's one model: four video inputs, each with its embedded audio, and no line-in.
constexpr uint16_t kQuad = 0x1501;
constexpr unsigned kVideoInputs = 4;

struct BoardConfig {
  uint16_t deviceId = kQuad;
  uint8_t hwVersion = 123;  // REG_HW_VERSION bits 8-15
  uint8_t hwMinor = 0;      // bits 16-23
  uint8_t boardIndex = 0;   // bits 24-25: 0 to 3
  uint8_t transport = 0;    // bits 28-31: 0 YUY2, 1 12-bit packed, 2 10-bit packed
  bool link5GTs = true;
  unsigned linkLanes = 4;  // 1, 2, 4 or 8
  uint32_t versionV = 0x00050101;
  uint32_t procAmpAtPowerOn = 0x80808080;  // brightness, contrast, hue and saturation 128 each
  std::array<InputState, kVideoInputs> inputs{};  // each 1920 x 1080 progressive at 60 unless set
};

}  // namespace sim::family5
