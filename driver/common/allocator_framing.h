// The allocator framing the capture pins offer: one item of `frames` buffers of 8192 bytes in non-paged system
// memory, a preference rather than a requirement.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/ks_guids.h"

#include <ks.h>

constexpr KSALLOCATOR_FRAMING_EX SystemMemoryFraming(ULONG frames) {
  KSALLOCATOR_FRAMING_EX f{};
  f.CountItems = 1;
  f.PinFlags = 0;
  f.OutputCompression = {1, 1, 0};
  f.PinWeight = 0;
  KS_FRAMING_ITEM& item = f.FramingItem[0];
  item.MemoryType = ks_guids::kMemoryTypeKernelNonPaged;
  item.BusType = ks_guids::kNull;
  item.MemoryFlags = 0;
  item.BusFlags = 0;
  item.Flags = KSALLOCATOR_REQUIREMENTF_SYSTEM_MEMORY | KSALLOCATOR_REQUIREMENTF_PREFERENCES_ONLY;
  item.Frames = frames;
  item.FileAlignment = 0;
  item.MemoryTypeWeight = 0;
  item.PhysicalRange = {0, 0xFFFFFFFF, 1};
  item.FramingRange.Range = {8192, 8192, 1};
  item.FramingRange.InPlaceWeight = 0;
  item.FramingRange.NotInPlaceWeight = 0;
  return f;
}
