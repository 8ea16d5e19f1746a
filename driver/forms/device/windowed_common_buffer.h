// Common buffers that a board reaches through one 512 MiB address window: the crossing test and an allocation that
// never hands back a buffer straddling a window boundary.
#pragma once

#include "driver/common/kernel.h"

namespace forms {

// A board reaches a buffer through one address window, which covers the 512 MiB-aligned range of bus addresses
// holding the buffer's first byte: a buffer whose bytes straddle a 512 MiB boundary would have its tail reached
// through the next window's device addresses, that is in another buffer or in memory the driver does not own.
inline bool CrossesWindow(PHYSICAL_ADDRESS bus, ULONG bytes) {
  const ULONGLONG first = static_cast<ULONGLONG>(bus.QuadPart);
  return first >> 29 != (first + bytes - 1) >> 29;
}

// A non-cached common buffer of `bytes` inside one window, its bus address in *bus; null when none can be had. A
// buffer that crosses a boundary is kept while a second one is taken, so that the allocator cannot hand back the same
// range, then freed; a second crossing buffer is given back too.
inline PVOID AllocWindowedCommonBuffer(PDMA_ADAPTER adapter, ULONG bytes, PHYSICAL_ADDRESS* bus) {
  PVOID buffer = adapter->DmaOperations->AllocateCommonBuffer(adapter, bytes, bus, FALSE);
  if (buffer == nullptr || !CrossesWindow(*bus, bytes)) return buffer;
  const PHYSICAL_ADDRESS crossingBus = *bus;
  PVOID crossing = buffer;
  buffer = adapter->DmaOperations->AllocateCommonBuffer(adapter, bytes, bus, FALSE);
  adapter->DmaOperations->FreeCommonBuffer(adapter, bytes, crossingBus, crossing, FALSE);
  if (buffer != nullptr && CrossesWindow(*bus, bytes)) {
    adapter->DmaOperations->FreeCommonBuffer(adapter, bytes, *bus, buffer, FALSE);
    return nullptr;
  }
  return buffer;
}

}  // namespace forms
