// The system worker threads: queued work runs in order on a small pool of threads at PASSIVE_LEVEL.
#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// Queues `run` to the workers on behalf of `owner` (pool allocations made by the work are charged to it). `item`
// names the caller's work item (nullptr for the stand-in's own work): queuing an item that is still queued is a
// bug check, and the item counts as queued until a worker takes it.
void QueueSystemWork(const void* item, const void* owner, std::function<void()> run, const char* call);

// A queued work item lying in [block, block + bytes), or nullptr.
const void* QueuedWorkItemIn(const void* block, size_t bytes);
// A queued work item queued on behalf of `owner`, or nullptr.
const void* QueuedWorkItemOf(const void* owner);

}  // namespace platform
