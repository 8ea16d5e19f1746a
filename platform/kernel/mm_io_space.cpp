// Mm and HAL: mapping a board's BAR, and register accesses routed to the board's register model.

// A mapping is a reserved range with no access rights, so a raw dereference faults; READ_REGISTER_ULONG and
// WRITE_REGISTER_ULONG find the mapping an address lies in and call the board.
#include <sys/mman.h>

#include <map>
#include <shared_mutex>

#include "nt/hal.h"
#include "nt/mm.h"
#include "platform/kernel/bugcheck.h"
#include "platform/kernel/fault_knobs.h"
#include "platform/kernel/io_space.h"
#include "platform/kernel/irql.h"
#include "platform/kernel/pci_slot.h"

namespace platform {
namespace {

struct Mapping {
  size_t bytes;            // as the driver asked
  void* reservation;       // the whole pages reserved
  size_t reservedBytes;
  PciFunction* board;
  const void* node;
  uint64_t barOffset;      // of the first mapped byte
};

std::shared_mutex g_lock;  // exclusive to map and unmap, shared for register accesses
std::map<uintptr_t, Mapping>& Mappings() {  // by the address handed to the driver
  static auto* mappings = new std::map<uintptr_t, Mapping>;
  return *mappings;
}

// The mapping whose 4 bytes at `reg` the access reaches, and the BAR offset. Shared lock held.
const Mapping& MappingOf(volatile ULONG* reg, const char* call, uint32_t* offset) {
  auto address = reinterpret_cast<uintptr_t>(reg);
  auto& mappings = Mappings();
  auto it = mappings.upper_bound(address);
  if (it != mappings.begin()) {
    --it;
    const Mapping& mapping = it->second;
    uintptr_t at = address - it->first;
    if (at < mapping.bytes && mapping.bytes - at >= sizeof(ULONG)) {
      uint64_t barOffset = mapping.barOffset + at;
      if (barOffset % sizeof(ULONG) != 0)
        BugCheck(kPlatformMisuse, call, "an unaligned 32-bit register access", address, barOffset);
      *offset = static_cast<uint32_t>(barOffset);
      return mapping;
    }
  }
  BugCheck(kPlatformMisuse, call, "the address is not inside a mapped register window", address);
}

}  // namespace

const void* IoSpaceMappedFor(const void* node) {
  std::shared_lock<std::shared_mutex> guard(g_lock);
  for (const auto& [address, mapping] : Mappings())
    if (mapping.node == node) return reinterpret_cast<const void*>(address);
  return nullptr;
}

}  // namespace platform

EXTERN_C PVOID MmMapIoSpace(PHYSICAL_ADDRESS physicalAddress, SIZE_T numberOfBytes, MEMORY_CACHING_TYPE) {
  platform::RequireIrqlAtMost(DISPATCH_LEVEL, "MmMapIoSpace");
  if (numberOfBytes == 0 || platform::TakeIoSpaceMappingFault()) return nullptr;
  auto physical = static_cast<uint64_t>(physicalAddress.QuadPart);
  std::optional<platform::BarWindow> bar = platform::FindBarHolding(physical, numberOfBytes);
  if (!bar) return nullptr;
  // Keep the offset within the page, as a real mapping does.
  size_t pageOffset = physical % PAGE_SIZE;
  size_t reservedBytes = (pageOffset + numberOfBytes + PAGE_SIZE - 1) / PAGE_SIZE * PAGE_SIZE;
  void* reservation = mmap(nullptr, reservedBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reservation == MAP_FAILED) return nullptr;
  auto address = reinterpret_cast<uintptr_t>(reservation) + pageOffset;
  std::unique_lock<std::shared_mutex> guard(platform::g_lock);
  platform::Mappings()[address] =
      platform::Mapping{numberOfBytes, reservation, reservedBytes, bar->board, bar->node, physical - bar->address};
  return reinterpret_cast<PVOID>(address);
}

EXTERN_C void MmUnmapIoSpace(PVOID baseAddress, SIZE_T numberOfBytes) {
  platform::RequireIrqlAtMost(DISPATCH_LEVEL, "MmUnmapIoSpace");
  std::unique_lock<std::shared_mutex> guard(platform::g_lock);
  auto& mappings = platform::Mappings();
  auto it = mappings.find(reinterpret_cast<uintptr_t>(baseAddress));
  if (it == mappings.end())
    platform::BugCheck(platform::kDriverVerifierDetectedViolation, "MmUnmapIoSpace",
                       "the address is not a mapping from MmMapIoSpace", reinterpret_cast<uintptr_t>(baseAddress));
  if (it->second.bytes != numberOfBytes)
    platform::BugCheck(platform::kDriverVerifierDetectedViolation, "MmUnmapIoSpace",
                       "the length differs from the mapping's", reinterpret_cast<uintptr_t>(baseAddress),
                       numberOfBytes, it->second.bytes);
  munmap(it->second.reservation, it->second.reservedBytes);
  mappings.erase(it);
}

EXTERN_C ULONG READ_REGISTER_ULONG(volatile ULONG* reg) {
  std::shared_lock<std::shared_mutex> guard(platform::g_lock);
  uint32_t offset = 0;
  const platform::Mapping& mapping = platform::MappingOf(reg, "READ_REGISTER_ULONG", &offset);
  return mapping.board->ReadRegister(offset);
}

EXTERN_C void WRITE_REGISTER_ULONG(volatile ULONG* reg, ULONG value) {
  std::shared_lock<std::shared_mutex> guard(platform::g_lock);
  uint32_t offset = 0;
  const platform::Mapping& mapping = platform::MappingOf(reg, "WRITE_REGISTER_ULONG", &offset);
  mapping.board->WriteRegister(offset, value);
}
