// What a simulated board's video input sees; tests change it while the board streams.
#pragma once

#include <cstdint>

namespace sim {

struct InputState {
  bool signalPresent = true;
  uint32_t width = 1920;     // pixels
  uint32_t height = 1080;    // lines per delivered picture: lines per field when interlaced (540, 288, 240)
  bool interlaced = false;   // each delivered picture is one field
  uint32_t rate = 60;        // pictures (fields when interlaced) per second; also the board's raw rate register
  bool hdcp = false;         // protected content: flagged, and the board delivers black pictures
  bool operator==(const InputState&) const = default;
};

}  // namespace sim
