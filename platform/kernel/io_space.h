// Mapped device memory as the rest of the stand-in sees it.
#pragma once

namespace platform {

// A mapping (MmMapIoSpace) of `node`'s BAR that is still in place, or nullptr.
const void* IoSpaceMappedFor(const void* node);

}  // namespace platform
