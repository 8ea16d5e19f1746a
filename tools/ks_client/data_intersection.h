// The data-intersection request an application makes to turn one of a pin's data ranges into a data format.
#pragma once

#include <windows.h>
#include <ks.h>

#include <cstdint>
#include <vector>

namespace ks_client {

// KSPROPERTY_PIN_DATAINTERSECTION for `range` (`rangeBytes` at `range`) on pin `pinId` of `filter`: the format's size
// is asked first, then the format. Empty when the filter builds none, or one shorter than `minimumFormatBytes`.
// The vector's 8-byte elements keep the format aligned for the structures read from it.
std::vector<uint64_t> IntersectDataRange(HANDLE filter, ULONG pinId, const void* range, ULONG rangeBytes,
                                         ULONG minimumFormatBytes = 1);

}  // namespace ks_client
