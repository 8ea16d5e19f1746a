// How a simulated family-9 board is built: its PCI device ID (which fixes its input count), version, board index,
// transport, link and inputs.
#pragma once

#include <array>
#include <cstdint>

#include "sim/input_state.h"

namespace sim::family9 {

// The family's two models, video only: 0x1901 the four-input model and 0x1902 the two-input model. The product
// line's IDs alone do not say which is which; the simulated boards take them in this order, which the family's
// driver must match.
constexpr uint16_t kQuad = 0x1901;
constexpr uint16_t kDual = 0x1902;
constexpr unsigned kMostVideoInputs = 4;

constexpr unsigned VideoInputsOf(uint16_t deviceId) { return deviceId == kDual ? 2 : kMostVideoInputs; }

struct BoardConfig {
  uint16_t deviceId = kQuad;
  uint8_t hwVersion = 123;  // REG_HW_VERSION bits 8-15
  uint8_t hwMinor = 0;      // bits 16-23
  uint8_t boardIndex = 0;   // bits 24-25: 0 to 3
  uint8_t transport = 0;    // bits 28-31: 0 YUY2, 1 12-bit packed, 2 the 4-line cycle form
  bool link5GTs = true;
  unsigned linkLanes = 4;  // 1, 2, 4 or 8
  uint32_t versionV = 0;   // REG_VERSION_V: the driver reads it once, for its log
  uint32_t procAmpAtPowerOn = 0;
  // Each 1920 x 1080 progressive at 60 unless set; the two-input model uses the first two.
  std::array<InputState, kMostVideoInputs> inputs{};
};

}  // namespace sim::family9
