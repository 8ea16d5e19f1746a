// A whole capture run: the board the options name plugged into a fresh machine, the streams captured, the summary
// written and printed.
#pragma once

#include "tools/capture/options.h"

namespace capture_tool {

// Prints progress and the summary on stdout (unless --quiet) and what went wrong on stderr. Returns the exit code:
// 0 done, 1 the capture failed, 2 a bad option, 128 + the signal when SIGINT or SIGTERM ended it early (the files
// and the summary are written all the same).
int RunCapture(const Options& options);

}  // namespace capture_tool
