// How a simulated family-3 board is built: its PCI device ID (which fixes its inputs and whether it has embedded
// audio), versions, board index, link and inputs.
#pragma once

#include <array>
#include <cstdint>

#include "sim/input_state.h"

namespace sim::family3 {

// The one-input model with embedded audio, and the four-input model without audio. Neither has a line-in.
constexpr uint16_t kSingleWithAudio = 0x1301;
constexpr uint16_t kQuad = 0x1302;

struct ChannelCounts {
  unsigned video;  // 1 or 4
  bool audio;      // the one input's embedded audio
};

constexpr ChannelCounts ChannelCountsOf(uint16_t deviceId) {
  return deviceId == kSingleWithAudio ? ChannelCounts{1, true} : ChannelCounts{4, false};
}

// A standard-definition input: 720 x 480 progressive at 60 pictures a second.
constexpr InputState kStandardInput{.width = 720, .height = 480, .rate = 60};

struct BoardConfig {
  uint16_t deviceId = kQuad;
  uint8_t hwVersion = 123;  // REG_HW_VERSION bits 8-15
  uint8_t hwMinor = 0;      // bits 16-23
  uint8_t boardIndex = 0;   // bits 24-25: 0 to 3
  uint8_t transport = 0;    // bits 28-31: 0 YUY2, 1 12-bit packed, 2 10-bit packed
  bool link5GTs = true;
  unsigned linkLanes = 4;  // 1, 2, 4 or 8
  uint32_t versionV = 0x00030101;
  uint32_t procAmpAtPowerOn = 0x80808080;  // brightness, contrast, hue and saturation 128 each
  std::array<InputState, 4> inputs{kStandardInput, kStandardInput, kStandardInput, kStandardInput};
};

}  // namespace sim::family3
