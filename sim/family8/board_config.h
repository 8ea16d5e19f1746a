// How a simulated family-8 board is built: its PCI device ID, version, board index, transport, link and its eight
// inputs.
#pragma once

#include <array>
#include <cstdint>

#include "sim/input_state.h"

namespace sim::family8 {

// The family's one model: eight video inputs of up to 1920 x 1080 and no audio.
constexpr uint16_t kOcta = 0x1801;
constexpr unsigned kVideoInputs = 8;

struct BoardConfig {
  uint16_t deviceId = kOcta;
  uint8_t hwVersion = 100;  // REG_HW_VERSION bits 8-15
  uint8_t hwMinor = 0;      // bits 16-23
  uint8_t boardIndex = 0;   // bits 24-25: 0 to 3
  uint8_t transport = 0;    // bits 28-31: 0 YUY2, 1 12-bit packed, 2 the 4-line cycle form
  bool link5GTs = true;
  unsigned linkLanes = 4;  // 1, 2, 4 or 8
  uint32_t versionV = 0;   // REG_VERSION_V: the driver reads it once, for its log
  uint32_t procAmpAtPowerOn = 0;
  std::array<InputState, kVideoInputs> inputs{};  // each 1920 x 1080 progressive at 60 unless set
};

}  // namespace sim::family8
