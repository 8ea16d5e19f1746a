// The machine's measure of a pin's processing, for an application that runs the machine in its own process (the
// demo): how long the minidriver took per frame the pin delivered, as the class driver timed its passes. Not a
// Windows call: a program built for Windows has no such query.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/ks/processing_times.h"

namespace platform::user {

// Empty when `pin` is not the handle of an open pin. Read it before closing the pin: the times go with it.
std::optional<ProcessingTimes> PinProcessingTimes(HANDLE pin);

}  // namespace platform::user
