// The kernel debugger's output as the stand-in keeps it: every DbgPrint line, in order, readable by tests.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Every line printed since the last ClearDebugLog. DbgPrint text is split at newlines; a print without a newline
// stays open and the next print continues its line, as a debugger console shows it.
std::vector<std::string> DebugLogLines();
void ClearDebugLog();
// True when some line contains `text`.
bool DebugLogContains(const std::string& text);
// Lines that contain `text`, in order.
std::vector<std::string> DebugLogLinesWith(const std::string& text);

// Called by DbgPrint. Echoes to stderr when OSTREL_LOG=1.
void AppendDebugOutput(const std::string& text);

}  // namespace platform
