// ostrel-capture: the demo application of the ostrel driver on simulated boards.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/capture/board_report.h"
#include "tools/capture/capture_run.h"
#include "tools/capture/options.h"

int main(int argc, char** argv) {
  std::string error;
  std::optional<capture_tool::Options> options =
      capture_tool::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "ostrel-capture: %s\nTry 'ostrel-capture --help'.\n", error.c_str());
    return 2;
  }
  switch (options->mode) {
    case capture_tool::Mode::kHelp:
      std::fputs(capture_tool::Usage(), stdout);
      return 0;
    case capture_tool::Mode::kListBoards:
      return capture_tool::ReportBindings(!options->quiet) == 0 ? 0 : 1;
    case capture_tool::Mode::kCapture:
      break;
  }
  return capture_tool::RunCapture(*options);
}
