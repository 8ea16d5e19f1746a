// Choosing a stream's format among the data ranges a pin offers: what the user asked for must be offered; what the
// user left open follows the input where the pin offers that, else the pin's first offer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/capture/capture_filter.h"
#include "tools/capture/options.h"

namespace capture_tool {

struct FormatPreference {
  std::optional<FrameSize> size;
  std::optional<double> rate;
};

// The options that set a request's format, size and rate, for the messages.
struct OptionNames {
  std::string format;
  std::string size;
  std::string rate;
};

// `request.format` defaults to `defaultFormat`. On failure returns nothing and sets `error` to a message naming the
// option and listing what the pin (`pinName`) offers.
std::optional<OfferedFormat> ChooseFormat(const std::vector<OfferedFormat>& offered, const FormatRequest& request,
                                          PixelFormat defaultFormat, const FormatPreference& prefer,
                                          const OptionNames& options, const std::string& pinName, std::string& error);

// Frames per second of a frame interval in 100 ns units.
double FramesPerSecond(int64_t interval100ns);

}  // namespace capture_tool
