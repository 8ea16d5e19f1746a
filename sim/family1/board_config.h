// How a simulated family-1 board is built: its PCI device ID (which fixes its inputs), versions, link and inputs.
#pragma once

#include <array>
#include <cstdint>

#include "sim/family1/device_ids.h"
#include "sim/input_state.h"

namespace sim::family1 {

struct ChannelCounts {
  unsigned video;   // 1, 2 or 4
  unsigned lineIn;  // 0 or 1
  bool operator==(const ChannelCounts&) const = default;
};

// The family's channel-count table by PCI device ID; any other device ID has four inputs and no line-in.
ChannelCounts ChannelCountsOf(uint16_t deviceId);

struct BoardConfig {
  uint16_t deviceId = kQuadLineIn;
  uint8_t hwVersion = 123;  // REG_HW_VERSION bits 8-15
  uint8_t hwMinor = 0;      // bits 16-23
  uint8_t boardIndex = 0;   // bits 24-25
  uint8_t transport = 0;    // bits 28-31: 0 YUY2, 1 12-bit packed, 2 10-bit packed
  // REG_LINK_CONFIG bit 16: the board picks its transport when the driver writes the register: transport 1 when
  // the driver sets bit 7 (a 2.5 GT/s link), else 0.
  bool choosesTransport = false;
  uint8_t linkConfigLowBits = 0;  // REG_LINK_CONFIG bits 0-6 as read
  bool link5GTs = true;
  unsigned linkLanes = 4;  // 1, 2, 4 or 8
  uint32_t versionV = 0x00010203;
  uint32_t procAmpAtPowerOn = 0x80808080;  // brightness, contrast, hue and saturation 128 each
  std::array<InputState, 4> inputs{};
};

}  // namespace sim::family1
