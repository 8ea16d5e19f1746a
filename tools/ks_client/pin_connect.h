// Creating a pin as applications do: a KSPIN_CONNECT for standard streaming, followed by the data format.
#pragma once

#include <windows.h>
#include <ks.h>

namespace ks_client {

// Creates pin `pinId` of `filter` with `format` (FormatSize bytes), for reading; returns KsCreatePin's result.
DWORD CreateStreamingPin(HANDLE filter, ULONG pinId, const KSDATAFORMAT* format, HANDLE* pin);

}  // namespace ks_client
