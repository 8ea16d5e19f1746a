// The kernel's armed timers as the rest of the stand-in sees them: where they live and for whom they were set up.
#pragma once

#include <cstddef>

namespace platform {

// An armed KTIMER lying in [block, block + bytes), or nullptr.
const void* ArmedTimerIn(const void* block, size_t bytes);
// An armed KTIMER that was initialised on behalf of `owner` (the pool owner at KeInitializeTimer), or nullptr.
const void* ArmedTimerOf(const void* owner);

}  // namespace platform
