// Ex: pool allocation with tags, poison fill, the checks of every free, and leak accounting.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "nt/ex.h"
#include "platform/kernel/bugcheck.h"
#include "platform/kernel/host_blocks.h"
#include "platform/kernel/irql.h"
#include "platform/kernel/pending_checks.h"
#include "platform/kernel/pool.h"

namespace platform {
namespace {

struct PoolState {
  std::mutex lock;
  std::map<const void*, PoolBlock> live;
  uint32_t failTag = 0;
  int failCount = 0;
};

PoolState& Pool() {
  static PoolState* state = new PoolState;  // never destroyed: drivers may free during process exit
  return *state;
}

thread_local const void* t_owner = nullptr;

bool ShouldFail(PoolState& pool, uint32_t tag) {
  if (pool.failCount <= 0) return false;
  if (pool.failTag != 0 && pool.failTag != tag) return false;
  --pool.failCount;
  return true;
}

void* Allocate(POOL_TYPE type, size_t bytes, uint32_t tag, const char* call) {
  // Memory integrity (and Driver Verifier's code-integrity checks) refuse executable data pool.
  if (type == NonPagedPool)
    BugCheck(kDriverVerifierDetectedViolation, call, "executable pool requested: data allocations must be NonPagedPoolNx",
             bytes, tag);
  if (type == PagedPool) RequireIrqlAtMost(APC_LEVEL, call);
  else RequireIrqlAtMost(DISPATCH_LEVEL, call);
  PoolState& pool = Pool();
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    if (ShouldFail(pool, tag)) return nullptr;
  }
  if (bytes == 0) bytes = 1;
  void* block = bytes >= host_blocks::kReusedBytes ? host_blocks::Take(bytes) : std::malloc(bytes);
  if (block == nullptr) return nullptr;
  std::memset(block, kPoolPoison, bytes);
  std::lock_guard<std::mutex> guard(pool.lock);
  pool.live[block] = PoolBlock{block, bytes, tag, static_cast<int>(type), t_owner};
  return block;
}

void Free(void* block, bool checkTag, uint32_t tag, const char* call) {
  if (block == nullptr) BugCheck(kBadPoolCaller, call, "freeing a NULL pointer");
  PoolState& pool = Pool();
  PoolBlock found;
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    auto it = pool.live.find(block);
    if (it == pool.live.end())
      BugCheck(kBadPoolCaller, call, "freeing memory that is not an allocated pool block (double free?)",
               reinterpret_cast<uintptr_t>(block));
    found = it->second;
    if (checkTag && found.tag != tag)
      BugCheck(kBadPoolCaller, call, "freeing a pool block with a tag other than its own",
               reinterpret_cast<uintptr_t>(block), tag, found.tag);
    if (found.poolType == PagedPool) RequireIrqlAtMost(APC_LEVEL, call);
    else RequireIrqlAtMost(DISPATCH_LEVEL, call);
  }
  // Outside the pool lock: the queues it asks take their own locks, and their owners allocate pool.
  CheckNoActiveObjectsIn(block, found.bytes, call);
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    if (pool.live.erase(block) == 0)
      BugCheck(kBadPoolCaller, call, "the block was freed twice at the same time", reinterpret_cast<uintptr_t>(block));
  }
  std::memset(block, 0xDD, found.bytes);  // freed memory reads as garbage if anyone still uses it
  if (found.bytes >= host_blocks::kReusedBytes) host_blocks::Give(block, found.bytes);
  else std::free(block);
}

}  // namespace

std::vector<PoolBlock> OutstandingPool() {
  PoolState& pool = Pool();
  std::lock_guard<std::mutex> guard(pool.lock);
  std::vector<PoolBlock> blocks;
  for (const auto& [address, block] : pool.live) blocks.push_back(block);
  return blocks;
}

std::vector<PoolBlock> OutstandingPoolOf(const void* owner) {
  std::vector<PoolBlock> blocks;
  for (const PoolBlock& block : OutstandingPool())
    if (block.owner == owner) blocks.push_back(block);
  return blocks;
}

std::string TagText(uint32_t tag) {
  if (tag == 0) return "(untagged)";
  // Pool tools show a tag in memory order, lowest byte first.
  std::string text;
  for (int shift = 0; shift <= 24; shift += 8) {
    char c = static_cast<char>((tag >> shift) & 0xFF);
    if (c != 0) text += c;
  }
  return text;
}

std::string DescribePool(const std::vector<PoolBlock>& blocks) {
  std::string text;
  for (const PoolBlock& block : blocks) {
    char line[96];
    std::snprintf(line, sizeof line, "%stag '%s' %zu bytes", text.empty() ? "" : ", ", TagText(block.tag).c_str(),
                  block.bytes);
    text += line;
  }
  return text;
}

PoolOwnerScope::PoolOwnerScope(const void* owner) : previous_(t_owner) { t_owner = owner; }
PoolOwnerScope::~PoolOwnerScope() { t_owner = previous_; }
const void* CurrentPoolOwner() { return t_owner; }

void FailNextPoolAllocations(uint32_t tag, int count) {
  PoolState& pool = Pool();
  std::lock_guard<std::mutex> guard(pool.lock);
  pool.failTag = tag;
  pool.failCount = count;
}

void ClearPoolFaults() { FailNextPoolAllocations(0, 0); }

}  // namespace platform

EXTERN_C PVOID ExAllocatePoolWithTag(POOL_TYPE type, SIZE_T bytes, ULONG tag) {
  return platform::Allocate(type, bytes, tag, "ExAllocatePoolWithTag");
}

EXTERN_C PVOID ExAllocatePool(POOL_TYPE type, SIZE_T bytes) { return platform::Allocate(type, bytes, 0, "ExAllocatePool"); }

EXTERN_C void ExFreePoolWithTag(PVOID block, ULONG tag) { platform::Free(block, true, tag, "ExFreePoolWithTag"); }

EXTERN_C void ExFreePool(PVOID block) { platform::Free(block, false, 0, "ExFreePool"); }
