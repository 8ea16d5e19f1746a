// Ke: IRQL, spin locks, interlocked operations, events and waits, DPCs, timers, time, interrupt synchronisation.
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
#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer does not model a fence on its own: there every barrier is a read-modify-write of one shared word,
// which orders the barriers among themselves as the fence would and which the sanitizer sees.
inline LONG g_MemoryBarrierWord;
inline void KeMemoryBarrier(void) { __atomic_fetch_add(&g_MemoryBarrierWord, 0, __ATOMIC_SEQ_CST); }
#else
inline void KeMemoryBarrier(void) { __atomic_thread_fence(__ATOMIC_SEQ_CST); }
#endif
#define MemoryBarrier KeMemoryBarrier

// Dispatcher objects: events and timers start with this header; waits and signals go through the calls below only.
typedef LONG KPRIORITY;
typedef enum _MODE { KernelMode, UserMode, MaximumMode } MODE;
typedef enum _KWAIT_REASON {
  Executive,
  FreePage,
  PageIn,
  PoolAllocation,
  DelayExecution,
  Suspended,
  UserRequest,
} KWAIT_REASON;
typedef enum _EVENT_TYPE { NotificationEvent, SynchronizationEvent } EVENT_TYPE;
typedef enum _TIMER_TYPE { NotificationTimer, SynchronizationTimer } TIMER_TYPE;
typedef enum _WAIT_TYPE { WaitAll, WaitAny } WAIT_TYPE;

typedef struct _DISPATCHER_HEADER {
  UCHAR Type;
  UCHAR Reserved[3];
  LONG SignalState;
} DISPATCHER_HEADER;

typedef struct _KEVENT {
  DISPATCHER_HEADER Header;
} KEVENT, *PKEVENT, *PRKEVENT;

typedef struct _KTIMER {
  DISPATCHER_HEADER Header;
  PVOID PlatformOwner;  // the stand-in's own bookkeeping: not a Windows field, never used by driver code
} KTIMER, *PKTIMER, *PRKTIMER;

// Storage a caller lends KeWaitForMultipleObjects for more than THREAD_WAIT_OBJECTS objects.
typedef struct _KWAIT_BLOCK {
  PVOID Reserved[6];
} KWAIT_BLOCK, *PKWAIT_BLOCK;
#define THREAD_WAIT_OBJECTS 3
#define MAXIMUM_WAIT_OBJECTS 64

EXTERN_C void KeInitializeEvent(PRKEVENT event, EVENT_TYPE type, BOOLEAN state);
EXTERN_C LONG KeSetEvent(PRKEVENT event, KPRIORITY increment, BOOLEAN wait);
EXTERN_C LONG KeResetEvent(PRKEVENT event);
EXTERN_C void KeClearEvent(PRKEVENT event);
EXTERN_C LONG KeReadStateEvent(PRKEVENT event);
// Timeouts in 100 ns units: negative is relative to now, positive an absolute system time; NULL waits for ever.
EXTERN_C NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON waitReason, KPROCESSOR_MODE waitMode,
                                        BOOLEAN alertable, PLARGE_INTEGER timeout);
EXTERN_C NTSTATUS KeWaitForMultipleObjects(ULONG count, PVOID object[], WAIT_TYPE waitType, KWAIT_REASON waitReason,
                                           KPROCESSOR_MODE waitMode, BOOLEAN alertable, PLARGE_INTEGER timeout,
                                           PKWAIT_BLOCK waitBlockArray);
EXTERN_C NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE waitMode, BOOLEAN alertable, PLARGE_INTEGER interval);

// Deferred procedure calls, run at DISPATCH_LEVEL.
typedef void KDEFERRED_ROUTINE(struct _KDPC* dpc, PVOID deferredContext, PVOID systemArgument1, PVOID systemArgument2);
typedef KDEFERRED_ROUTINE* PKDEFERRED_ROUTINE;

typedef struct _KDPC {
  UCHAR Type;
  UCHAR Importance;
  USHORT Number;
  PKDEFERRED_ROUTINE DeferredRoutine;
  PVOID DeferredContext;
  PVOID SystemArgument1;
  PVOID SystemArgument2;
  PVOID PlatformOwner;  // the stand-in's own bookkeeping: not a Windows field, never used by driver code
} KDPC, *PKDPC, *PRKDPC;

EXTERN_C void KeInitializeDpc(PRKDPC dpc, PKDEFERRED_ROUTINE deferredRoutine, PVOID deferredContext);
EXTERN_C BOOLEAN KeInsertQueueDpc(PRKDPC dpc, PVOID systemArgument1, PVOID systemArgument2);
EXTERN_C BOOLEAN KeRemoveQueueDpc(PRKDPC dpc);
EXTERN_C void KeFlushQueuedDpcs(void);

// Timers: a due time as for waits; a period in milliseconds.
EXTERN_C void KeInitializeTimer(PKTIMER timer);
EXTERN_C void KeInitializeTimerEx(PKTIMER timer, TIMER_TYPE type);
EXTERN_C BOOLEAN KeSetTimer(PKTIMER timer, LARGE_INTEGER dueTime, PKDPC dpc);
EXTERN_C BOOLEAN KeSetTimerEx(PKTIMER timer, LARGE_INTEGER dueTime, LONG period, PKDPC dpc);
EXTERN_C BOOLEAN KeCancelTimer(PKTIMER timer);
EXTERN_C BOOLEAN KeReadStateTimer(PKTIMER timer);

// System time: 100 ns units since 1601-01-01 UTC. Interrupt time: 100 ns units since the machine started.
EXTERN_C void KeQuerySystemTime(PLARGE_INTEGER currentTime);
EXTERN_C ULONGLONG KeQueryInterruptTime(void);

// Interrupt objects (IoConnectInterrupt) and running code under an interrupt's lock at its synchronize IRQL.
typedef struct _KINTERRUPT* PKINTERRUPT;
typedef PKINTERRUPT PRKINTERRUPT;
typedef enum _KINTERRUPT_MODE { LevelSensitive, Latched } KINTERRUPT_MODE;
typedef BOOLEAN KSERVICE_ROUTINE(struct _KINTERRUPT* interrupt, PVOID serviceContext);
typedef KSERVICE_ROUTINE* PKSERVICE_ROUTINE;
typedef BOOLEAN KSYNCHRONIZE_ROUTINE(PVOID synchronizeContext);
typedef KSYNCHRONIZE_ROUTINE* PKSYNCHRONIZE_ROUTINE;
EXTERN_C BOOLEAN KeSynchronizeExecution(PKINTERRUPT interrupt, PKSYNCHRONIZE_ROUTINE synchronizeRoutine,
                                        PVOID synchronizeContext);

// Extended processor state (the AVX registers) that kernel code must save before it uses them and restore after.
// Mask bits are XSAVE feature numbers: 0 x87, 1 SSE, 2 AVX (its upper register halves, "GSSE").
#define XSTATE_LEGACY_FLOATING_POINT 0
#define XSTATE_LEGACY_SSE 1
#define XSTATE_GSSE 2
#define XSTATE_MASK_LEGACY_FLOATING_POINT (1ULL << XSTATE_LEGACY_FLOATING_POINT)
#define XSTATE_MASK_LEGACY_SSE (1ULL << XSTATE_LEGACY_SSE)
#define XSTATE_MASK_LEGACY (XSTATE_MASK_LEGACY_FLOATING_POINT | XSTATE_MASK_LEGACY_SSE)
#define XSTATE_MASK_GSSE (1ULL << XSTATE_GSSE)
#define XSTATE_MASK_AVX XSTATE_MASK_GSSE

// Caller-owned storage of one save; the caller only passes it from the save to its restore.
typedef struct _XSTATE_SAVE {
  struct _XSTATE_SAVE* Prev;  // the save made before this one on the same thread
  ULONG64 Mask;
  KIRQL Irql;
  PVOID PlatformOwner;  // the stand-in's own bookkeeping: not a Windows field, never used by driver code
} XSTATE_SAVE, *PXSTATE_SAVE;

// At most DISPATCH_LEVEL. Saves nest; each restore must take the thread's latest save, at the IRQL of that save.
EXTERN_C NTSTATUS KeSaveExtendedProcessorState(ULONG64 mask, PXSTATE_SAVE xStateSave);
EXTERN_C void KeRestoreExtendedProcessorState(PXSTATE_SAVE xStateSave);
