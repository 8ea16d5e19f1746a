// Bounded string formatting of the kernel's safe-string library.
#pragma once

#include "nt/ntdef.h"

// Formats with the Microsoft rules into a buffer of `bytes` bytes; STATUS_BUFFER_OVERFLOW when it was cut.
EXTERN_C NTSTATUS RtlStringCbPrintfW(PWSTR destination, SIZE_T bytes, PCWSTR format, ...);
EXTERN_C NTSTATUS RtlStringCbPrintfA(PCHAR destination, SIZE_T bytes, PCSTR format, ...);
