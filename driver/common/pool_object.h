// Base for driver objects that live in pool memory: `new (pool type, tag) T(...)` allocates, `delete object` frees.
#pragma once

#include "driver/common/kernel.h"

// The operators are class members, so the global operator new and delete stay untouched (on Linux they belong to
// the test process). There is no plain `new T`: every allocation names its pool and tag.
class PoolObject {
 public:
  // noexcept: a failed allocation returns nullptr and the compiler checks it before running the constructor.
  static void* operator new(size_t bytes, POOL_TYPE type, ULONG tag) noexcept {
    return ExAllocatePoolWithTag(type, bytes, tag);
  }
  static void operator delete(void* block) {
    if (block != nullptr) ExFreePool(block);
  }
  // Matches the allocating form; called only if a constructor could fail, which kernel code cannot.
  static void operator delete(void* block, POOL_TYPE, ULONG) {
    if (block != nullptr) ExFreePool(block);
  }

 protected:
  PoolObject() = default;
  ~PoolObject() = default;
};
