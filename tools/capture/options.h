// ostrel-capture's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace capture_tool {

struct Options {
  bool showDriverLog = true;
  bool help = false;
};

// Parses argv; on a bad option returns nothing and sets `error` to a message for the user.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
const char* Usage();

}  // namespace capture_tool
