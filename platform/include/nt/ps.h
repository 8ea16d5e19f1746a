// Ps: system threads.
#pragma once

#include "nt/ntdef.h"

#define SYNCHRONIZE 0x00100000L
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L
#define THREAD_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0xFFFF)

typedef void KSTART_ROUTINE(PVOID startContext);
typedef KSTART_ROUTINE* PKSTART_ROUTINE;

// Starts `startRoutine` on a new system thread at PASSIVE_LEVEL; the handle is waitable (ZwWaitForSingleObject)
// and must be closed (ZwClose).
EXTERN_C NTSTATUS PsCreateSystemThread(PHANDLE threadHandle, ULONG desiredAccess, POBJECT_ATTRIBUTES objectAttributes,
                                       HANDLE processHandle, PCLIENT_ID clientId, PKSTART_ROUTINE startRoutine,
                                       PVOID startContext);
// Ends the calling system thread; never returns.
EXTERN_C NTSTATUS PsTerminateSystemThread(NTSTATUS exitStatus);
