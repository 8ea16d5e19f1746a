// Host memory behind large pool blocks and common buffers, kept for reuse across frees.
#pragma once

#include <cstddef>

namespace platform::host_blocks {

// Page-aligned host memory of `bytes` bytes, or null. A block of kReusedBytes or more given back is kept for the next
// request of the same size: a driver allocates and frees its frame buffers at every start and stop, and fresh host
// pages would cost a page fault and a zeroing each time. Under AddressSanitizer every block goes straight back to the
// allocator, whose quarantine catches a use after free.
void* Take(size_t bytes);
void Give(void* block, size_t bytes);

constexpr size_t kReusedBytes = 1u << 20;

}  // namespace platform::host_blocks
