// The data-intersection request: KSP_PIN, then a KSMULTIPLE_ITEM holding the one range.
#include "tools/ks_client/data_intersection.h"

#include <cstring>

namespace ks_client {

std::vector<uint64_t> IntersectDataRange(HANDLE filter, ULONG pinId, const void* range, ULONG rangeBytes,
                                         ULONG minimumFormatBytes) {
  const DWORD requestBytes = static_cast<DWORD>(sizeof(KSP_PIN) + sizeof(KSMULTIPLE_ITEM) + rangeBytes);
  std::vector<uint64_t> request((requestBytes + 7) / 8);
  auto* pin = reinterpret_cast<KSP_PIN*>(request.data());
  pin->Property.Set = KSPROPSETID_Pin;
  pin->Property.Id = KSPROPERTY_PIN_DATAINTERSECTION;
  pin->Property.Flags = KSPROPERTY_TYPE_GET;
  pin->PinId = pinId;
  auto* ranges = reinterpret_cast<KSMULTIPLE_ITEM*>(pin + 1);
  *ranges = KSMULTIPLE_ITEM{static_cast<ULONG>(sizeof(KSMULTIPLE_ITEM)) + rangeBytes, 1};
  std::memcpy(ranges + 1, range, rangeBytes);

  DWORD size = 0;
  DeviceIoControl(filter, IOCTL_KS_PROPERTY, request.data(), requestBytes, nullptr, 0, &size, nullptr);
  if (size == 0 || size < minimumFormatBytes) return {};
  std::vector<uint64_t> format((size + 7) / 8);
  DWORD returned = 0;
  if (!DeviceIoControl(filter, IOCTL_KS_PROPERTY, request.data(), requestBytes, format.data(), size, &returned, nullptr))
    return {};
  return format;
}

}  // namespace ks_client
