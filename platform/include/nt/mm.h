// Mm: mapping device memory (a board's BAR) into system space.
#pragma once

#include "nt/ntdef.h"

#define PAGE_SIZE 0x1000

typedef enum _MEMORY_CACHING_TYPE {
  MmNonCached = 0,
  MmCached = 1,
  MmWriteCombined = 2,
} MEMORY_CACHING_TYPE;

// The mapping is reached only through READ_REGISTER_* and WRITE_REGISTER_* (hal.h).
EXTERN_C PVOID MmMapIoSpace(PHYSICAL_ADDRESS physicalAddress, SIZE_T numberOfBytes, MEMORY_CACHING_TYPE cacheType);
EXTERN_C void MmUnmapIoSpace(PVOID baseAddress, SIZE_T numberOfBytes);
