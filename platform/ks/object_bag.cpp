// Object bags and the device mutex.
#include "platform/ks/object_bag.h"

#include <atomic>

#include "platform/kernel/bugcheck.h"
#include "platform/kernel/irql.h"
#include "platform/ks/ks_device.h"

namespace platform {
namespace {
std::atomic<int> g_failBagAdds{0};
}

void FailNextObjectBagAdds(int count) { g_failBagAdds = count; }

void DeviceMutex::Acquire(const char* call) {
  RequireIrqlAtMost(APC_LEVEL, call);
  if (HeldByCaller()) BugCheck(kPlatformMisuse, call, "the device mutex is not recursive: this thread already holds it");
  mutex_.lock();
  owner_ = std::this_thread::get_id();
}

void DeviceMutex::Release(const char* call) {
  if (!HeldByCaller()) BugCheck(kPlatformMisuse, call, "releasing a device mutex this thread does not hold");
  owner_ = std::thread::id();
  mutex_.unlock();
}

bool DeviceMutex::HeldByCaller() const { return owner_ == std::this_thread::get_id(); }

NTSTATUS ObjectBag::Add(PVOID item, PFNKSFREE free) {
  if (!mutex_.HeldByCaller())
    BugCheck(kPlatformMisuse, "KsAddItemToObjectBag", "the bag's mutex must be held while the bag is edited");
  int pending = g_failBagAdds.load();
  while (pending > 0 && !g_failBagAdds.compare_exchange_weak(pending, pending - 1)) {
  }
  if (pending > 0) return STATUS_INSUFFICIENT_RESOURCES;
  items_.push_back(Item{item, free});
  return STATUS_SUCCESS;
}

ULONG ObjectBag::Remove(PVOID item, BOOLEAN free) {
  if (!mutex_.HeldByCaller())
    BugCheck(kPlatformMisuse, "KsRemoveItemFromObjectBag", "the bag's mutex must be held while the bag is edited");
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (it->item != item) continue;
    Item removed = *it;
    items_.erase(it);
    if (free) {
      if (removed.free != nullptr) removed.free(removed.item);
      else ExFreePool(removed.item);
    }
    return 0;
  }
  BugCheck(kPlatformMisuse, "KsRemoveItemFromObjectBag", "the item is not in the bag", reinterpret_cast<uintptr_t>(item));
}

void ObjectBag::FreeAll() {
  while (!items_.empty()) {
    Item item = items_.back();
    items_.pop_back();
    if (item.free != nullptr) item.free(item.item);
    else ExFreePool(item.item);
  }
}

}  // namespace platform

EXTERN_C NTSTATUS KsAddItemToObjectBag(KSOBJECT_BAG bag, PVOID item, PFNKSFREE free) {
  return static_cast<platform::ObjectBag*>(bag)->Add(item, free);
}

EXTERN_C ULONG KsRemoveItemFromObjectBag(KSOBJECT_BAG bag, PVOID item, BOOLEAN free) {
  return static_cast<platform::ObjectBag*>(bag)->Remove(item, free);
}
