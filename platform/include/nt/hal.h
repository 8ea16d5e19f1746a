// HAL: device register access, the performance counter and short busy waits.
#pragma once

#include "nt/ntdef.h"

// 32-bit accesses to a register of a window mapped with MmMapIoSpace.
EXTERN_C ULONG READ_REGISTER_ULONG(volatile ULONG* reg);
EXTERN_C void WRITE_REGISTER_ULONG(volatile ULONG* reg, ULONG value);

// A monotonic counter; its frequency (counts per second) is stored when `performanceFrequency` is not NULL.
EXTERN_C LARGE_INTEGER KeQueryPerformanceCounter(PLARGE_INTEGER performanceFrequency);
// Spins for at least `microSeconds` at the caller's IRQL.
EXTERN_C void KeStallExecutionProcessor(ULONG microSeconds);
