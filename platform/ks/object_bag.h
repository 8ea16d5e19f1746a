// Object bags: items freed with the object that owns the bag, edited only under the owner's mutex.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "ks.h"

namespace platform {

// The device mutex and the filter control mutex: non-recursive, owner-aware, so misuse is a bug check, not a hang.
class ControlMutex {
 public:
  void Acquire(const char* call);
  void Release(const char* call);
  bool HeldByCaller() const;

 private:
  std::mutex mutex_;
  std::atomic<std::thread::id> owner_;
};

class ObjectBag {
 public:
  explicit ObjectBag(ControlMutex& mutex) : mutex_(mutex) {}
  ObjectBag(const ObjectBag&) = delete;
  ObjectBag& operator=(const ObjectBag&) = delete;

  // `bytes` is the item's size when the class driver allocated it (KsEdit), else 0.
  NTSTATUS Add(PVOID item, PFNKSFREE free, ULONG bytes = 0);
  ULONG Remove(PVOID item, BOOLEAN free);
  // Whether `item` is in the bag, and the size it was added with.
  bool Contains(PVOID item, ULONG* bytes) const;
  // Runs every item's free callback, newest first (the owner is being destroyed). The owner's mutex is held.
  void FreeAll();
  ControlMutex& Mutex() { return mutex_; }

 private:
  struct Item {
    PVOID item;
    PFNKSFREE free;
    ULONG bytes;
  };
  void RequireMutex(const char* call) const;

  ControlMutex& mutex_;
  std::vector<Item> items_;
};

}  // namespace platform
