// The checks a verifying kernel makes when pool is freed and when a device or the driver goes away.
#pragma once

#include <cstddef>

namespace platform {

// Freeing [block, block + bytes) while it holds a queued DPC, an armed timer or a queued work item is a bug check.
void CheckNoActiveObjectsIn(const void* block, size_t bytes, const char* call);
// `owner` (a device node, or the driver object at unload) going away with a DPC queued, a timer armed, a work item
// queued, an interrupt connected or its BAR still mapped is a bug check; `when` names the occasion.
void CheckNothingPendingFor(const void* owner, const char* when);

}  // namespace platform
