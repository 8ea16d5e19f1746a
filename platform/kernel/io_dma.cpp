// Io and HAL DMA: bus-master adapters, common buffers in a bus-address map, and the boards' transfers through it.
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "nt/dma.h"
#include "nt/mm.h"
#include "platform/kernel/bugcheck.h"
#include "platform/kernel/debug_log.h"
#include "platform/kernel/dma_memory.h"
#include "platform/kernel/fault_knobs.h"
#include "platform/kernel/host_blocks.h"
#include "platform/kernel/irql.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/pool.h"

// ThreadSanitizer would record every byte a board moves and report the driver's later reads and writes of the same
// memory as races: on hardware only the delivery protocol (part status, sequence numbers, the sentinel word) orders
// the two. Each such report is also matched against suppressions on the spot, which under load held a single
// transfer for seconds and so the board's busy bit past the driver's idle handshake. The moves are left out of its
// tracking instead.
#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

namespace platform {
namespace {

// A board's own copy into or out of DMA memory.
void BusMasterCopy(void* to, const void* from, size_t bytes) {
#if defined(__SANITIZE_THREAD__)
  AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
  AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
  std::memcpy(to, from, bytes);
#if defined(__SANITIZE_THREAD__)
  AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
  AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
}

constexpr uint64_t kWindowBytes = 0x20000000;  // 512 MiB: the granule of a board's DMA address windows
constexpr uint64_t k4GiB = 0x100000000;
// Default bus addresses: from 256 MiB up to below the region where the simulated boards' BARs live.
constexpr uint64_t kDefaultFirst = 0x10000000;
constexpr uint64_t kDefaultEnd = 0xE0000000;
// Map registers granted per adapter: enough for a 64 KiB transfer.
constexpr ULONG kMapRegisters = 0x10000 / PAGE_SIZE;

struct Adapter {
  DMA_ADAPTER adapter;  // first, so that the driver's PDMA_ADAPTER converts back
  const void* node;
  bool dma64;
  bool put = false;
};

struct Buffer {
  Adapter* adapter;
  size_t bytes;      // as the driver asked
  size_t reserved;   // whole pages of bus addresses
  void* host;
  bool cacheEnabled;
};

struct DmaState {
  std::shared_mutex lock;  // exclusive for allocation and release, shared for the boards' transfers
  std::vector<std::unique_ptr<Adapter>> adapters;
  std::map<uint64_t, Buffer> buffers;  // by bus address
  std::deque<uint64_t> placements;
  std::atomic<uint64_t> strays{0};
};

DmaState& Dma() {
  static auto* state = new DmaState;  // never destroyed: boards may still run while the process exits
  return *state;
}

uint64_t PagesOf(uint64_t bytes) { return (bytes + PAGE_SIZE - 1) / PAGE_SIZE * PAGE_SIZE; }

Adapter* LiveAdapter(DmaState& dma, PDMA_ADAPTER adapter, const char* call) {
  for (const auto& known : dma.adapters) {
    if (&known->adapter != adapter) continue;
    if (known->put) BugCheck(kDriverVerifierDetectedViolation, call, "the DMA adapter was already released",
                             reinterpret_cast<uintptr_t>(adapter));
    return known.get();
  }
  BugCheck(kPlatformMisuse, call, "not a DMA adapter from IoGetDmaAdapter", reinterpret_cast<uintptr_t>(adapter));
}

const Buffer* Overlapping(const DmaState& dma, uint64_t start, uint64_t bytes) {
  for (const auto& [bus, buffer] : dma.buffers)
    if (bus < start + bytes && start < bus + buffer.reserved) return &buffer;
  return nullptr;
}

// First fit from the bottom of the default region, keeping each buffer inside one 512 MiB window.
uint64_t FreeBusRange(const DmaState& dma, uint64_t bytes) {
  uint64_t candidate = kDefaultFirst;
  for (;;) {
    if (bytes <= kWindowBytes && candidate / kWindowBytes != (candidate + bytes - 1) / kWindowBytes)
      candidate = (candidate / kWindowBytes + 1) * kWindowBytes;
    if (candidate + bytes > kDefaultEnd) return 0;
    uint64_t overlapEnd = 0;
    for (const auto& [bus, buffer] : dma.buffers)
      if (bus < candidate + bytes && candidate < bus + buffer.reserved) overlapEnd = bus + buffer.reserved;
    if (overlapEnd == 0) return candidate;
    candidate = PagesOf(overlapEnd);
  }
}

void PutDmaAdapter(PDMA_ADAPTER adapter) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "PutDmaAdapter");
  DmaState& dma = Dma();
  std::unique_lock<std::shared_mutex> guard(dma.lock);
  LiveAdapter(dma, adapter, "PutDmaAdapter")->put = true;
}

PVOID AllocateCommonBuffer(PDMA_ADAPTER adapter, ULONG length, PPHYSICAL_ADDRESS logicalAddress,
                           BOOLEAN cacheEnabled) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "AllocateCommonBuffer");
  DmaState& dma = Dma();
  std::unique_lock<std::shared_mutex> guard(dma.lock);
  Adapter* owner = LiveAdapter(dma, adapter, "AllocateCommonBuffer");
  if (length == 0 || TakeCommonBufferFault()) return nullptr;
  uint64_t reserved = PagesOf(length);
  uint64_t bus;
  if (!dma.placements.empty()) {
    bus = dma.placements.front();
    dma.placements.pop_front();
    if (Overlapping(dma, bus, reserved) != nullptr)
      BugCheck(kPlatformMisuse, "AllocateCommonBuffer", "the placed bus address overlaps a live common buffer", bus);
    if (!owner->dma64 && bus + reserved > k4GiB)
      BugCheck(kPlatformMisuse, "AllocateCommonBuffer", "the placed bus address is beyond a 32-bit adapter's reach",
               bus);
  } else {
    bus = FreeBusRange(dma, reserved);
    if (bus == 0) return nullptr;
  }
  void* host = host_blocks::Take(reserved);
  if (host == nullptr) return nullptr;
  std::memset(host, kPoolPoison, reserved);
  dma.buffers[bus] = Buffer{owner, length, reserved, host, cacheEnabled != FALSE};
  logicalAddress->QuadPart = static_cast<LONGLONG>(bus);
  return host;
}

void FreeCommonBuffer(PDMA_ADAPTER adapter, ULONG length, PHYSICAL_ADDRESS logicalAddress, PVOID virtualAddress,
                      BOOLEAN cacheEnabled) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "FreeCommonBuffer");
  DmaState& dma = Dma();
  std::unique_lock<std::shared_mutex> guard(dma.lock);
  Adapter* owner = LiveAdapter(dma, adapter, "FreeCommonBuffer");
  auto it = dma.buffers.find(static_cast<uint64_t>(logicalAddress.QuadPart));
  if (it == dma.buffers.end() || it->second.adapter != owner)
    BugCheck(kDriverVerifierDetectedViolation, "FreeCommonBuffer", "no common buffer of this adapter at that address",
             reinterpret_cast<uintptr_t>(adapter), static_cast<uintptr_t>(logicalAddress.QuadPart));
  const Buffer& buffer = it->second;
  if (buffer.host != virtualAddress || buffer.bytes != length || buffer.cacheEnabled != (cacheEnabled != FALSE))
    BugCheck(kDriverVerifierDetectedViolation, "FreeCommonBuffer",
             "the length, virtual address or cache type differs from the allocation", length, buffer.bytes,
             reinterpret_cast<uintptr_t>(virtualAddress), reinterpret_cast<uintptr_t>(buffer.host));
  std::memset(buffer.host, 0xDD, buffer.reserved);
  host_blocks::Give(buffer.host, buffer.reserved);
  dma.buffers.erase(it);
}

const DMA_OPERATIONS kOperations = {sizeof(DMA_OPERATIONS), PutDmaAdapter, AllocateCommonBuffer, FreeCommonBuffer};

// The live buffer of `node` that wholly holds [busAddress, busAddress + bytes), or nullptr. Lock held.
const Buffer* TransferTarget(const DmaState& dma, const void* node, uint64_t busAddress, size_t bytes,
                             uint64_t* offset) {
  auto it = dma.buffers.upper_bound(busAddress);
  if (it == dma.buffers.begin()) return nullptr;
  --it;
  const Buffer& buffer = it->second;
  uint64_t at = busAddress - it->first;
  if (at > buffer.bytes || bytes > buffer.bytes - at || buffer.adapter->node != node) return nullptr;
  *offset = at;
  return &buffer;
}

void ReportStray(DmaState& dma, const char* direction, uint64_t busAddress, size_t bytes) {
  dma.strays.fetch_add(1);
  char line[160];
  std::snprintf(line, sizeof line, "[SIM] DMA %s outside a live common buffer: bus 0x%" PRIX64 ", %zu bytes\n",
                direction, busAddress, bytes);
  AppendDebugOutput(line);
}

}  // namespace

void PlaceNextCommonBufferAt(uint64_t busAddress) {
  DmaState& dma = Dma();
  std::unique_lock<std::shared_mutex> guard(dma.lock);
  dma.placements.push_back(busAddress);
}

std::vector<CommonBufferInfo> LiveCommonBuffers() {
  DmaState& dma = Dma();
  std::shared_lock<std::shared_mutex> guard(dma.lock);
  std::vector<CommonBufferInfo> live;
  for (const auto& [bus, buffer] : dma.buffers)
    live.push_back(CommonBufferInfo{buffer.adapter->node, bus, buffer.bytes, buffer.host, buffer.adapter->put});
  return live;
}

size_t LiveDmaAdaptersOf(const void* node) {
  DmaState& dma = Dma();
  std::shared_lock<std::shared_mutex> guard(dma.lock);
  size_t count = 0;
  for (const auto& adapter : dma.adapters)
    if (adapter->node == node && !adapter->put) ++count;
  return count;
}

bool BusMasterWrite(const void* node, uint64_t busAddress, const void* data, size_t bytes) {
  DmaState& dma = Dma();
  std::shared_lock<std::shared_mutex> guard(dma.lock);
  uint64_t offset = 0;
  const Buffer* target = TransferTarget(dma, node, busAddress, bytes, &offset);
  if (target == nullptr) {
    ReportStray(dma, "write", busAddress, bytes);
    return false;
  }
  BusMasterCopy(static_cast<uint8_t*>(target->host) + offset, data, bytes);
  return true;
}

bool BusMasterRead(const void* node, uint64_t busAddress, void* data, size_t bytes) {
  DmaState& dma = Dma();
  std::shared_lock<std::shared_mutex> guard(dma.lock);
  uint64_t offset = 0;
  const Buffer* source = TransferTarget(dma, node, busAddress, bytes, &offset);
  if (source == nullptr) {
    ReportStray(dma, "read", busAddress, bytes);
    return false;
  }
  BusMasterCopy(data, static_cast<const uint8_t*>(source->host) + offset, bytes);
  return true;
}

uint64_t StrayDmaCount() { return Dma().strays.load(); }

void ReportAndReleaseDmaLeftovers() {
  DmaState& dma = Dma();
  std::unique_lock<std::shared_mutex> guard(dma.lock);
  for (const auto& adapter : dma.adapters)
    if (!adapter->put) AppendDebugOutput("[PLATFORM] a DMA adapter was never released (PutDmaAdapter)\n");
  for (const auto& [bus, buffer] : dma.buffers) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "[PLATFORM] common buffer never freed: bus 0x%" PRIX64 ", %zu bytes, adapter %s\n", bus,
                  buffer.bytes, buffer.adapter->put ? "released" : "held");
    AppendDebugOutput(line);
    host_blocks::Give(buffer.host, buffer.reserved);
  }
  dma.buffers.clear();
  dma.adapters.clear();
  dma.placements.clear();
  dma.strays.store(0);
}

}  // namespace platform

EXTERN_C PDMA_ADAPTER IoGetDmaAdapter(PDEVICE_OBJECT physicalDeviceObject, PDEVICE_DESCRIPTION deviceDescription,
                                      PULONG numberOfMapRegisters) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "IoGetDmaAdapter");
  if (numberOfMapRegisters != nullptr) *numberOfMapRegisters = 0;
  const void* node = platform::NodeOfPhysicalDevice(physicalDeviceObject);
  if (node == nullptr)
    platform::BugCheck(platform::kPlatformMisuse, "IoGetDmaAdapter", "not a physical device object",
                       reinterpret_cast<uintptr_t>(physicalDeviceObject));
  if (deviceDescription == nullptr || numberOfMapRegisters == nullptr)
    platform::BugCheck(platform::kPlatformMisuse, "IoGetDmaAdapter", "no device description or map-register count");
  // Only bus-master adapters exist on this machine's PCI bus.
  if (deviceDescription->Version > DEVICE_DESCRIPTION_VERSION2 || !deviceDescription->Master) return nullptr;
  if (platform::TakeDmaAdapterFault()) return nullptr;
  auto adapter = std::make_unique<platform::Adapter>();
  adapter->adapter.Version = 1;
  adapter->adapter.Size = sizeof(DMA_ADAPTER);
  adapter->adapter.DmaOperations = const_cast<PDMA_OPERATIONS>(&platform::kOperations);
  adapter->node = node;
  adapter->dma64 = deviceDescription->Dma64BitAddresses != FALSE;
  PDMA_ADAPTER result = &adapter->adapter;
  platform::DmaState& dma = platform::Dma();
  std::unique_lock<std::shared_mutex> guard(dma.lock);
  dma.adapters.push_back(std::move(adapter));
  *numberOfMapRegisters = platform::kMapRegisters;
  return result;
}
