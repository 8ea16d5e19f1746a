// Zw: waiting on and closing kernel handles.
#pragma once

#include "nt/ntdef.h"

EXTERN_C NTSTATUS ZwWaitForSingleObject(HANDLE handle, BOOLEAN alertable, PLARGE_INTEGER timeout);
EXTERN_C NTSTATUS ZwClose(HANDLE handle);
