// Ke: per-thread IRQL and spin locks, with the checks a verifying kernel makes.
#include <atomic>
#include <thread>

#include "nt/ke.h"
#include "platform/kernel/bugcheck.h"
#include "platform/kernel/dpc_queue.h"
#include "platform/kernel/irql.h"
#include "platform/kernel/spin_lock.h"

namespace {

thread_local KIRQL t_irql = PASSIVE_LEVEL;

// A lock word holds 0 when free, else a token naming the owning thread.
uintptr_t ThreadToken() {
  static thread_local const char marker = 0;
  return reinterpret_cast<uintptr_t>(&marker) | 1;
}

}  // namespace

namespace platform {

void AcquireSpinLockWord(PKSPIN_LOCK lock, const char* call) {
  std::atomic_ref<uintptr_t> word(*lock);
  uintptr_t self = ThreadToken();
  if (word.load(std::memory_order_relaxed) == self)
    platform::BugCheck(platform::kSpinLockAlreadyOwned, call, "the lock is already held by this thread",
                       reinterpret_cast<uintptr_t>(lock));
  for (unsigned spins = 0;; ++spins) {
    uintptr_t expected = 0;
    if (word.compare_exchange_weak(expected, self, std::memory_order_acquire, std::memory_order_relaxed)) return;
    // The holder may be a preempted user-mode thread here: give it the processor now and then.
    if (spins % 64 == 63) std::this_thread::yield();
  }
}

void ReleaseSpinLockWord(PKSPIN_LOCK lock, const char* call) {
  std::atomic_ref<uintptr_t> word(*lock);
  uintptr_t self = ThreadToken();
  uintptr_t expected = self;
  if (!word.compare_exchange_strong(expected, 0, std::memory_order_release, std::memory_order_relaxed))
    platform::BugCheck(platform::kSpinLockNotOwned, call, "releasing a spin lock this thread does not hold",
                       reinterpret_cast<uintptr_t>(lock), expected);
}

void RequireIrqlAtMost(KIRQL highest, const char* call) {
  if (t_irql > highest)
    BugCheck(kIrqlNotLessOrEqual, call, "called above the highest IRQL it allows", t_irql, highest);
}

void SetThreadIrql(KIRQL irql) {
  const KIRQL old = t_irql;
  t_irql = irql;
  if (old > DISPATCH_LEVEL && irql <= DISPATCH_LEVEL) ReleaseDpcsQueuedAboveDispatch();
}

}  // namespace platform

EXTERN_C KIRQL KeGetCurrentIrql(void) { return t_irql; }

EXTERN_C KIRQL KfRaiseIrql(KIRQL newIrql) {
  KIRQL old = t_irql;
  if (newIrql < old) platform::BugCheck(platform::kIrqlNotLessOrEqual, "KeRaiseIrql", "raising to a lower IRQL", old, newIrql);
  t_irql = newIrql;
  return old;
}

EXTERN_C void KeLowerIrql(KIRQL newIrql) {
  if (newIrql > t_irql)
    platform::BugCheck(platform::kIrqlNotLessOrEqual, "KeLowerIrql", "lowering to a higher IRQL", t_irql, newIrql);
  platform::SetThreadIrql(newIrql);
}

EXTERN_C void KeInitializeSpinLock(PKSPIN_LOCK lock) { *lock = 0; }

EXTERN_C KIRQL KeAcquireSpinLockRaiseToDpc(PKSPIN_LOCK lock) {
  platform::RequireIrqlAtMost(DISPATCH_LEVEL, "KeAcquireSpinLockRaiseToDpc");
  KIRQL old = KfRaiseIrql(DISPATCH_LEVEL);
  platform::AcquireSpinLockWord(lock, "KeAcquireSpinLockRaiseToDpc");
  return old;
}

EXTERN_C void KeReleaseSpinLock(PKSPIN_LOCK lock, KIRQL newIrql) {
  platform::ReleaseSpinLockWord(lock, "KeReleaseSpinLock");
  KeLowerIrql(newIrql);
}

EXTERN_C void KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK lock) {
  if (t_irql < DISPATCH_LEVEL)
    platform::BugCheck(platform::kIrqlNotLessOrEqual, "KeAcquireSpinLockAtDpcLevel", "called below DISPATCH_LEVEL", t_irql);
  platform::AcquireSpinLockWord(lock, "KeAcquireSpinLockAtDpcLevel");
}

EXTERN_C void KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK lock) { platform::ReleaseSpinLockWord(lock, "KeReleaseSpinLockFromDpcLevel"); }

EXTERN_C void KeAcquireInStackQueuedSpinLock(PKSPIN_LOCK lock, PKLOCK_QUEUE_HANDLE handle) {
  platform::RequireIrqlAtMost(DISPATCH_LEVEL, "KeAcquireInStackQueuedSpinLock");
  handle->LockQueue.Lock = lock;
  handle->LockQueue.Next = nullptr;
  handle->OldIrql = KfRaiseIrql(DISPATCH_LEVEL);
  platform::AcquireSpinLockWord(lock, "KeAcquireInStackQueuedSpinLock");
}

EXTERN_C void KeReleaseInStackQueuedSpinLock(PKLOCK_QUEUE_HANDLE handle) {
  platform::ReleaseSpinLockWord(handle->LockQueue.Lock, "KeReleaseInStackQueuedSpinLock");
  KeLowerIrql(handle->OldIrql);
}
