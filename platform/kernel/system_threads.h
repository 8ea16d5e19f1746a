// System threads as the machine tracks them.
#pragma once

#include <cstddef>

namespace platform {

// Threads started with PsCreateSystemThread whose routine has not ended yet.
size_t RunningSystemThreads();

}  // namespace platform
