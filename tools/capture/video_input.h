// One simulated video input as the user describes it and the board receives it: plain types, both sides include it.
#pragma once

#include <cstdint>

namespace capture_tool {

struct VideoInput {
  bool signal = true;
  uint32_t width = 1920;    // pixels
  uint32_t height = 1080;   // lines per delivered picture: lines per field when interlaced
  bool interlaced = false;  // each picture is one field
  uint32_t rate = 60;       // pictures (fields when interlaced) per second
  bool hdcp = false;        // protected content: the board delivers black pictures
  bool operator==(const VideoInput&) const = default;

  // The frame the driver makes of it: an interlaced field's lines doubled.
  uint32_t FrameHeight() const { return interlaced ? height * 2 : height; }
};

}  // namespace capture_tool
