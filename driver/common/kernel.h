// The kernel interfaces every driver source uses, with what mingw-w64's kernel headers lack for x64 filled in.
#pragma once

#include <ntddk.h>
#include <ks.h>

#if defined(_WIN32)
// Declared only in ntifs.h, which cannot be combined with ntddk.h here.
extern "C" NTSYSAPI NTSTATUS NTAPI ZwWaitForSingleObject(HANDLE handle, BOOLEAN alertable, PLARGE_INTEGER timeout);
// mingw-w64 defines the barrier for 32-bit x86 only; on x64 it is a full fence.
#ifndef KeMemoryBarrier
#define KeMemoryBarrier() __atomic_thread_fence(__ATOMIC_SEQ_CST)
#endif
#endif
