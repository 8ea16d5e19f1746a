// ostrel-capture: the demo application of the ostrel driver on simulated boards.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/capture/board_report.h"
#include "tools/capture/options.h"

int main(int argc, char** argv) {
  std::string error;
  std::optional<capture_tool::Options> options =
      capture_tool::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "ostrel-capture: %s\n%s", error.c_str(), capture_tool::Usage());
    return 2;
  }
  if (options->help) {
    std::fputs(capture_tool::Usage(), stdout);
    return 0;
  }
  return capture_tool::ReportBindings(options->showDriverLog) == 0 ? 0 : 1;
}
