// Ex: pool memory.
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
