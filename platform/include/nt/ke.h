// Ke: IRQL, spin locks and interlocked operations.
#pragma once

#include "nt/ntdef.h"

#define PASSIVE_LEVEL 0
#define APC_LEVEL 1
#define DISPATCH_LEVEL 2
#define HIGH_LEVEL 15

EXTERN_C KIRQL KeGetCurrentIrql(void);
EXTERN_C KIRQL KfRaiseIrql(KIRQL newIrql);
EXTERN_C void KeLowerIrql(KIRQL newIrql);
#define KeRaiseIrql(a, b) (*(b) = KfRaiseIrql(a))
#define KeRaiseIrqlToDpcLevel() KfRaiseIrql(DISPATCH_LEVEL)

EXTERN_C void KeInitializeSpinLock(PKSPIN_LOCK lock);
EXTERN_C KIRQL KeAcquireSpinLockRaiseToDpc(PKSPIN_LOCK lock);
EXTERN_C void KeReleaseSpinLock(PKSPIN_LOCK lock, KIRQL newIrql);
EXTERN_C void KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK lock);
EXTERN_C void KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK lock);
#define KeAcquireSpinLock(lock, oldIrql) (*(oldIrql) = KeAcquireSpinLockRaiseToDpc(lock))

typedef struct _KLOCK_QUEUE_HANDLE {
  struct {
    PVOID Next;
    PKSPIN_LOCK Lock;
  } LockQueue;
  KIRQL OldIrql;
} KLOCK_QUEUE_HANDLE, *PKLOCK_QUEUE_HANDLE;
EXTERN_C void KeAcquireInStackQueuedSpinLock(PKSPIN_LOCK lock, PKLOCK_QUEUE_HANDLE handle);
EXTERN_C void KeReleaseInStackQueuedSpinLock(PKLOCK_QUEUE_HANDLE handle);

inline LONG InterlockedExchange(volatile LONG* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
inline LONG InterlockedIncrement(volatile LONG* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(volatile LONG* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchangeAdd(volatile LONG* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline void KeMemoryBarrier(void) { __atomic_thread_fence(__ATOMIC_SEQ_CST); }
#define MemoryBarrier KeMemoryBarrier
