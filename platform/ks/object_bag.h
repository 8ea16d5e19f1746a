// Object bags: items freed with the object that owns the bag, edited only under the owner's mutex.
#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include "ks.h"

namespace platform {

// A non-recursive mutex that knows its owner, so misuse is a bug check rather than a hang.
class DeviceMutex {
 public:
  void Acquire(const char* call);
  void Release(const char* call);
  bool HeldByCaller() const;

 private:
  std::mutex mutex_;
  std::thread::id owner_;
};

class ObjectBag {
 public:
  explicit ObjectBag(DeviceMutex& mutex) : mutex_(mutex) {}
  NTSTATUS Add(PVOID item, PFNKSFREE free);
  ULONG Remove(PVOID item, BOOLEAN free);
  // Runs every item's free callback, newest first (the owner is being destroyed).
  void FreeAll();
  DeviceMutex& Mutex() { return mutex_; }

 private:
  struct Item {
    PVOID item;
    PFNKSFREE free;
  };
  DeviceMutex& mutex_;
  std::vector<Item> items_;
};

}  // namespace platform
