// kernel32 for applications (the stand-in for its part of windows.h): files and device I/O control with
// overlapped completion, events and waits, and the thread's last error.
#pragma once

#include "windef.h"

#define GENERIC_READ 0x80000000L
#define GENERIC_WRITE 0x40000000L
#define GENERIC_ALL 0x10000000L
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_FLAG_OVERLAPPED 0x40000000

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_FAILED 0xFFFFFFFF
#define MAXIMUM_WAIT_OBJECTS 64

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// Internal holds the status of the request (STATUS_PENDING while it runs), InternalHigh the bytes it returned.
typedef struct _OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  union {
    struct {
      DWORD Offset;
      DWORD OffsetHigh;
    };
    PVOID Pointer;
  };
  HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

EXTERN_C DWORD WINAPI GetLastError(void);
EXTERN_C void WINAPI SetLastError(DWORD errorCode);

// Opens a device-interface path (a filter). Handles opened with FILE_FLAG_OVERLAPPED complete I/O asynchronously.
EXTERN_C HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                                   LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                                   DWORD flagsAndAttributes, HANDLE templateFile);
EXTERN_C BOOL WINAPI CloseHandle(HANDLE object);
EXTERN_C BOOL WINAPI DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize,
                                     LPVOID outBuffer, DWORD outBufferSize, LPDWORD bytesReturned,
                                     LPOVERLAPPED overlapped);
EXTERN_C BOOL WINAPI GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD numberOfBytesTransferred,
                                         BOOL wait);
// Cancels the calling application's pending I/O on `file`.
EXTERN_C BOOL WINAPI CancelIo(HANDLE file);

EXTERN_C HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES eventAttributes, BOOL manualReset, BOOL initialState,
                                    LPCWSTR name);
EXTERN_C BOOL WINAPI SetEvent(HANDLE event);
EXTERN_C BOOL WINAPI ResetEvent(HANDLE event);
// Timeouts in milliseconds on the machine's clock.
EXTERN_C DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);
EXTERN_C DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
