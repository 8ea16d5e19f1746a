// Object bags, KsEdit, and the control mutexes that guard them.
#include "platform/ks/object_bag.h"

#include <cstring>

#include "platform/kernel/bugcheck.h"
#include "platform/kernel/irql.h"
#include "platform/ks/ks_device.h"

namespace platform {
namespace {

std::atomic<int> g_failBagAdds{0};

bool TakeInjectedFailure() {
  int pending = g_failBagAdds.load();
  while (pending > 0 && !g_failBagAdds.compare_exchange_weak(pending, pending - 1)) {
  }
  return pending > 0;
}

void FreeItem(PVOID item, PFNKSFREE free) {
  if (free != nullptr) free(item);
  else ExFreePool(item);
}

}  // namespace

void FailNextObjectBagAdds(int count) { g_failBagAdds = count; }

void ControlMutex::Acquire(const char* call) {
  RequireIrqlAtMost(APC_LEVEL, call);
  if (HeldByCaller()) BugCheck(kPlatformMisuse, call, "the mutex is not recursive: this thread already holds it");
  mutex_.lock();
  owner_ = std::this_thread::get_id();
}

void ControlMutex::Release(const char* call) {
  if (!HeldByCaller()) BugCheck(kPlatformMisuse, call, "releasing a mutex this thread does not hold");
  owner_ = std::thread::id();
  mutex_.unlock();
}

bool ControlMutex::HeldByCaller() const { return owner_.load() == std::this_thread::get_id(); }

void ObjectBag::RequireMutex(const char* call) const {
  if (!mutex_.HeldByCaller()) BugCheck(kPlatformMisuse, call, "the bag's mutex must be held while the bag is edited");
}

NTSTATUS ObjectBag::Add(PVOID item, PFNKSFREE free, ULONG bytes) {
  RequireMutex("KsAddItemToObjectBag");
  if (TakeInjectedFailure()) return STATUS_INSUFFICIENT_RESOURCES;
  items_.push_back(Item{item, free, bytes});
  return STATUS_SUCCESS;
}

ULONG ObjectBag::Remove(PVOID item, BOOLEAN free) {
  RequireMutex("KsRemoveItemFromObjectBag");
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (it->item != item) continue;
    Item removed = *it;
    items_.erase(it);
    if (free) FreeItem(removed.item, removed.free);
    return 0;
  }
  BugCheck(kPlatformMisuse, "KsRemoveItemFromObjectBag", "the item is not in the bag", reinterpret_cast<uintptr_t>(item));
}

bool ObjectBag::Contains(PVOID item, ULONG* bytes) const {
  for (const Item& entry : items_) {
    if (entry.item != item) continue;
    if (bytes != nullptr) *bytes = entry.bytes;
    return true;
  }
  return false;
}

void ObjectBag::FreeAll() {
  while (!items_.empty()) {
    Item item = items_.back();
    items_.pop_back();
    FreeItem(item.item, item.free);
  }
}

}  // namespace platform

EXTERN_C NTSTATUS KsAddItemToObjectBag(KSOBJECT_BAG bag, PVOID item, PFNKSFREE free) {
  return static_cast<platform::ObjectBag*>(bag)->Add(item, free);
}

EXTERN_C ULONG KsRemoveItemFromObjectBag(KSOBJECT_BAG bag, PVOID item, BOOLEAN free) {
  return static_cast<platform::ObjectBag*>(bag)->Remove(item, free);
}

// A private copy of *pointerToPointerToItem, owned by the bag: reused when the item already is a bag item of at
// least `newSize` bytes, else a fresh non-paged block of `newSize` bytes holding the first min(old, new) bytes of the
// item and zeros after them. A superseded copy that the bag owned is freed.
EXTERN_C NTSTATUS _KsEdit(KSOBJECT_BAG bag, PVOID* pointerToPointerToItem, ULONG newSize, ULONG oldSize, ULONG tag) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "_KsEdit");
  auto* objectBag = static_cast<platform::ObjectBag*>(bag);
  if (!objectBag->Mutex().HeldByCaller())
    platform::BugCheck(platform::kPlatformMisuse, "_KsEdit", "the bag's mutex must be held while the bag is edited");
  PVOID old = *pointerToPointerToItem;
  ULONG ownedBytes = 0;
  const bool owned = old != nullptr && objectBag->Contains(old, &ownedBytes);
  if (owned && newSize <= (ownedBytes != 0 ? ownedBytes : oldSize)) return STATUS_SUCCESS;
  PVOID copy = ExAllocatePoolWithTag(NonPagedPoolNx, newSize, tag);
  if (copy == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  const ULONG kept = old == nullptr ? 0 : (oldSize < newSize ? oldSize : newSize);
  if (kept != 0) std::memcpy(copy, old, kept);
  std::memset(static_cast<UCHAR*>(copy) + kept, 0, newSize - kept);
  NTSTATUS status = objectBag->Add(copy, nullptr, newSize);
  if (!NT_SUCCESS(status)) {
    ExFreePoolWithTag(copy, tag);
    return status;
  }
  *pointerToPointerToItem = copy;
  if (owned) objectBag->Remove(old, TRUE);
  return STATUS_SUCCESS;
}
