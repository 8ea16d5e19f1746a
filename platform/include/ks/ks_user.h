// The application side of kernel streaming (ksuser.dll): creating pins and clocks on an open filter.
#pragma once

// Creates a pin on the filter: `connect` is a KSPIN_CONNECT followed directly by its KSDATAFORMAT. Returns a Win32
// error code (ERROR_SUCCESS with *connectionHandle set).
EXTERN_C DWORD WINAPI KsCreatePin(HANDLE filterHandle, PKSPIN_CONNECT connect, ACCESS_MASK desiredAccess,
                                  PHANDLE connectionHandle);
// Creates a clock object on `connectionHandle` (the stand-in serves its default clock on any filter or pin handle).
EXTERN_C DWORD WINAPI KsCreateClock(HANDLE connectionHandle, PKSCLOCK_CREATE clockCreate, PHANDLE clockHandle);
