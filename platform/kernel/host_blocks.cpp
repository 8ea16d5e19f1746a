// Host blocks: a bounded store of freed large blocks, by exact size, in front of the C allocator.
#include "platform/kernel/host_blocks.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace platform::host_blocks {
namespace {

constexpr size_t kPageBytes = 4096;
// What the store holds at most; a block that would take it past this goes back to the allocator.
constexpr size_t kStoredBytesLimit = size_t{768} << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReuse = false;
#else
constexpr bool kReuse = true;
#endif

struct Store {
  std::mutex lock;
  std::multimap<size_t, void*> blocks;
  size_t storedBytes = 0;
};

Store& TheStore() {
  static Store* store = new Store;  // never destroyed: blocks are given back during process exit
  return *store;
}

size_t RoundedToPages(size_t bytes) { return (bytes + kPageBytes - 1) / kPageBytes * kPageBytes; }

}  // namespace

void* Take(size_t bytes) {
  const size_t rounded = RoundedToPages(bytes == 0 ? 1 : bytes);
  if (kReuse && rounded >= kReusedBytes) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    auto it = store.blocks.find(rounded);
    if (it != store.blocks.end()) {
      void* block = it->second;
      store.blocks.erase(it);
      store.storedBytes -= rounded;
      return block;
    }
  }
  return std::aligned_alloc(kPageBytes, rounded);
}

void Give(void* block, size_t bytes) {
  const size_t rounded = RoundedToPages(bytes == 0 ? 1 : bytes);
  if (kReuse && rounded >= kReusedBytes) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    if (store.storedBytes + rounded <= kStoredBytesLimit) {
      store.blocks.emplace(rounded, block);
      store.storedBytes += rounded;
      return;
    }
  }
  std::free(block);
}

}  // namespace platform::host_blocks
