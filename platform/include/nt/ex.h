// Ex: pool memory, system work items, rundown protection and the timer resolution.
#pragma once

#include "nt/ntdef.h"

typedef enum _POOL_TYPE {
  NonPagedPool = 0,
  PagedPool = 1,
  NonPagedPoolNx = 512,
} POOL_TYPE;

EXTERN_C PVOID ExAllocatePoolWithTag(POOL_TYPE type, SIZE_T bytes, ULONG tag);
EXTERN_C PVOID ExAllocatePool(POOL_TYPE type, SIZE_T bytes);
EXTERN_C void ExFreePoolWithTag(PVOID block, ULONG tag);
EXTERN_C void ExFreePool(PVOID block);

// System work items: the routine runs at PASSIVE_LEVEL on a system worker thread.
typedef enum _WORK_QUEUE_TYPE {
  CriticalWorkQueue,
  DelayedWorkQueue,
  HyperCriticalWorkQueue,
} WORK_QUEUE_TYPE;

typedef void WORKER_THREAD_ROUTINE(PVOID parameter);
typedef WORKER_THREAD_ROUTINE* PWORKER_THREAD_ROUTINE;

typedef struct _WORK_QUEUE_ITEM {
  LIST_ENTRY List;
  PWORKER_THREAD_ROUTINE WorkerRoutine;
  PVOID Parameter;
} WORK_QUEUE_ITEM, *PWORK_QUEUE_ITEM;

inline void ExInitializeWorkItem(PWORK_QUEUE_ITEM item, PWORKER_THREAD_ROUTINE routine, PVOID parameter) {
  item->WorkerRoutine = routine;
  item->Parameter = parameter;
  item->List.Flink = NULL;
}
EXTERN_C void ExQueueWorkItem(PWORK_QUEUE_ITEM workItem, WORK_QUEUE_TYPE queueType);

// Rundown protection: references that a rundown wait drains; once the wait has begun, no new reference is granted.
typedef struct _EX_RUNDOWN_REF {
  union {
    ULONG_PTR Count;
    PVOID Ptr;
  };
} EX_RUNDOWN_REF, *PEX_RUNDOWN_REF;

EXTERN_C void ExInitializeRundownProtection(PEX_RUNDOWN_REF runRef);
EXTERN_C void ExReInitializeRundownProtection(PEX_RUNDOWN_REF runRef);
EXTERN_C BOOLEAN ExAcquireRundownProtection(PEX_RUNDOWN_REF runRef);
EXTERN_C void ExReleaseRundownProtection(PEX_RUNDOWN_REF runRef);
EXTERN_C void ExWaitForRundownProtectionRelease(PEX_RUNDOWN_REF runRef);

// Requests a system timer resolution in 100 ns units (set) or releases an earlier request; returns the resolution.
EXTERN_C ULONG ExSetTimerResolution(ULONG desiredTime, BOOLEAN setResolution);
