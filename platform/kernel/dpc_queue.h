// The DPC queue as the rest of the stand-in sees it: what is queued, for whom, and where it lives.
#pragma once

#include <cstddef>

namespace platform {

// A queued KDPC lying in [block, block + bytes), or nullptr.
const void* QueuedDpcIn(const void* block, size_t bytes);
// A queued KDPC that was initialised on behalf of `owner` (the pool owner at KeInitializeDpc), or nullptr.
const void* QueuedDpcOf(const void* owner);

// A DPC queued above DISPATCH_LEVEL (from an interrupt service or synchronize routine) runs only once the thread that
// queued it is back at DISPATCH_LEVEL or below, as a processor runs its DPCs only when its IRQL drops: the IRQL
// setters call this when they cross that line downwards.
void ReleaseDpcsQueuedAboveDispatch();

}  // namespace platform
