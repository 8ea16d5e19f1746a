// How a simulated family-2 board is built: its PCI device ID (which fixes whether it has a line-in), versions,
// board index, link and its one input.
#pragma once

#include <cstdint>

#include "sim/input_state.h"

namespace sim::family2 {

// The family's one model with a line-in; the others (0x1201 to 0x1204) have the video input and its embedded audio.
constexpr uint16_t kLineInModel = 0x1205;

struct BoardConfig {
  uint16_t deviceId = kLineInModel;
  uint8_t hwVersion = 123;  // REG_HW_VERSION bits 8-15
  uint8_t hwMinor = 0;      // bits 16-23
  uint8_t boardIndex = 0;   // bits 24-27: 0 to 15
  uint8_t transport = 0;    // bits 28-31: 0 YUY2, 1 12-bit packed, 2 10-bit packed
  bool link5GTs = true;
  unsigned linkLanes = 4;  // 1, 2, 4 or 8
  uint32_t versionV = 0x00020103;
  uint32_t procAmpAtPowerOn = 0x80808080;  // brightness, contrast, hue and saturation 128 each
  InputState input{.width = 3840, .height = 2160, .rate = 60};
};

constexpr unsigned LineInsOf(uint16_t deviceId) { return deviceId == kLineInModel ? 1 : 0; }

}  // namespace sim::family2
