// SIGINT and SIGTERM during a capture: the handler only notes the signal, and the capture loop ends the run the way
// it ends at its duration, so every file is closed whole and the summary says what happened.
#pragma once

namespace capture_tool {

// Installs the handlers (once per process).
void CatchStopSignals();
// The signal that asked the run to stop, or 0.
int StopSignal();
// "SIGINT", "SIGTERM".
const char* SignalName(int signal);

}  // namespace capture_tool
