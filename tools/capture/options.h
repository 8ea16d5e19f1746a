// ostrel-capture's command line: what to plug, what to capture, and where the files go.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/capture/option_values.h"
#include "tools/capture/video_format.h"

namespace capture_tool {

constexpr unsigned kMaxInputs = 8;  // video inputs of the largest simulated board

// A stream's format as asked for; what is left empty the tool picks from what the filter offers.
struct FormatRequest {
  std::optional<PixelFormat> format;
  std::optional<FrameSize> size;
  std::optional<double> rate;  // frames per second
  bool operator==(const FormatRequest&) const = default;
};

struct InputPlan {
  std::optional<VideoInput> initial;  // empty: as family_demo.h starts it (the family's demo with --family)
  std::vector<TimedInput> changes;    // in time order
};

enum class Mode { kCapture, kListBoards, kHelp };

struct Options {
  Mode mode = Mode::kCapture;
  std::optional<unsigned> family;
  std::optional<HardwareId> hardwareId;
  std::optional<uint8_t> transport;
  std::array<InputPlan, kMaxInputs> inputs;
  FormatRequest capture;  // every input's capture pin
  // Input 1's preview pin as --preview asks for it; empty for the board family's default (family_demo.h).
  std::optional<FormatRequest> preview;
  bool noPreview = false;  // --preview=none
  std::chrono::milliseconds duration{3000};
  uint32_t every = 6;  // every how many delivered frames one goes into the .y4m
  std::optional<uint32_t> settings;
  std::string output = "capture-output";
  bool quiet = false;
  bool driverLog = false;
};

// Parses the arguments after the program name; on a bad option returns nothing and sets `error` to a message that
// names the option.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
const char* Usage();

}  // namespace capture_tool
