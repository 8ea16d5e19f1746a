// ostrel-capture's command line.
#include "tools/capture/options.h"

namespace capture_tool {

const char* Usage() {
  return "usage: ostrel-capture [--quiet] [--help]\n"
         "  Plugs one simulated board of every supported hardware ID and one unsupported board into the\n"
         "  emulated machine, loads the ostrel driver, and reports which board family bound each board.\n"
         "  --quiet  leave out the driver's debug output\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  for (const std::string& arg : args) {
    if (arg == "--quiet") options.showDriverLog = false;
    else if (arg == "--help" || arg == "-h") options.help = true;
    else {
      error = "unknown option '" + arg + "'";
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace capture_tool
