// The kernel interfaces every driver source uses, with what mingw-w64's kernel headers lack for x64 filled in.
#pragma once

#include <ntddk.h>

#if defined(_WIN32)
// ksmedia.h describes formats with the user-mode base types (BYTE, WORD, RECT, TCHAR, ...), and ks.h declares the
// reference-clock interface only once IUnknown is known.
#include <windef.h>
#include <tchar.h>
// ksmedia.h declares the wave formats (WAVEFORMATEX, KSDATAFORMAT_WAVEFORMATEX) only once mmreg.h is in; the
// kernel has no GDI bitmap header for mmreg.h's bitmap parts.
#define NOBITMAP
#include <mmreg.h>
// punknown.h uses two declaration attributes that only the user-mode SDK headers define.
#ifndef DECLSPEC_NOVTABLE
#define DECLSPEC_NOVTABLE
#endif
#ifndef DECLSPEC_NOTHROW
#define DECLSPEC_NOTHROW
#endif
#include <punknown.h>
#endif

#include <ks.h>

#if defined(_WIN32)
// Declared only in ntifs.h, which cannot be combined with ntddk.h here.
extern "C" NTSYSAPI NTSTATUS NTAPI ZwWaitForSingleObject(HANDLE handle, BOOLEAN alertable, PLARGE_INTEGER timeout);
// mingw-w64's kernel headers name the AVX state only by its older name, GSSE, and write that mask with an MSVC
// literal suffix (1i64) that g++ does not parse.
#ifndef XSTATE_MASK_AVX
#define XSTATE_MASK_AVX (1ULL << XSTATE_GSSE)
#endif
// mingw-w64 defines the barrier for 32-bit x86 only; on x64 it is a full fence.
#ifndef KeMemoryBarrier
#define KeMemoryBarrier() __atomic_thread_fence(__ATOMIC_SEQ_CST)
#endif
#endif
