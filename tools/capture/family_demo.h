// What a run plugs and captures where its options leave it open, per board family: the board --family=N picks, its
// transport, the inputs that board starts with, and the format of input 1's preview pin.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "tools/capture/options.h"
#include "tools/capture/video_input.h"

namespace capture_tool {

struct FamilyDemo {
  std::optional<uint16_t> deviceId;  // the board --family=N plugs; empty: the family's first hardware ID
  uint8_t transport;                 // the board's transport where --transport names none (0 YUY2, 1 12-bit)
  // Each input as a run picked by --family starts it; empty: the board's default input.
  std::array<std::optional<VideoInput>, kMaxInputs> inputs;
  std::optional<FormatRequest> preview;  // a format the family's preview pins offer; empty: its filters have none
  // The board's settings value the demo saves before capturing where --settings names none; empty: none saved.
  std::optional<uint32_t> settings = std::nullopt;
};

// The demo of `family`: its own where it has one, else the plain demo.
const FamilyDemo& DemoOf(unsigned family);
// The family's first board in the YUY2 transport with input 1 at the board's default input, the others without
// signal, and an NV12 1280x720 preview. A board named by its hardware ID starts with this transport and these inputs.
const FamilyDemo& PlainDemo();

}  // namespace capture_tool
