// The checking kernel's pool accounting: what the driver holds, to whom it is charged, and injected failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct PoolBlock {
  const void* address;
  size_t bytes;
  uint32_t tag;       // as passed by the caller, 0 for untagged
  int poolType;
  const void* owner;  // the device the allocation is charged to, or nullptr
};

// Every block allocated through Ex* and not yet freed.
std::vector<PoolBlock> OutstandingPool();
// Blocks charged to `owner` (see PoolOwnerScope).
std::vector<PoolBlock> OutstandingPoolOf(const void* owner);
// "tag 'VyCr' 40 bytes, ..." for reports.
std::string DescribePool(const std::vector<PoolBlock>& blocks);
std::string TagText(uint32_t tag);

// Allocations made on this thread while a scope lives are charged to `owner`.
class PoolOwnerScope {
 public:
  explicit PoolOwnerScope(const void* owner);
  ~PoolOwnerScope();
  PoolOwnerScope(const PoolOwnerScope&) = delete;
  PoolOwnerScope& operator=(const PoolOwnerScope&) = delete;

 private:
  const void* previous_;
};
const void* CurrentPoolOwner();

// Fault knob: the next `count` allocations with `tag` (0: any tag) return NULL.
void FailNextPoolAllocations(uint32_t tag, int count);
void ClearPoolFaults();

// The poison byte that fills fresh blocks, so uninitialised memory that reaches a client shows.
constexpr uint8_t kPoolPoison = 0xCD;

}  // namespace platform
