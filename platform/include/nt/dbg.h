// Kernel debugger output.
#pragma once

#include "nt/ntdef.h"

// Microsoft format rules: %l is 32 bits, %I64 is 64 bits, %ws and %S are WCHAR strings, %wZ a PUNICODE_STRING.
EXTERN_C ULONG DbgPrint(PCSTR format, ...);
EXTERN_C void KeBugCheckEx(ULONG code, ULONG_PTR p1, ULONG_PTR p2, ULONG_PTR p3, ULONG_PTR p4);
