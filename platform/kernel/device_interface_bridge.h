// Device-interface enumeration for the application side (SetupDi*): plain types and UTF-16 only, so that code
// built with either width of wchar_t may include it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A GUID as 16 bytes in memory order (Data1, Data2, Data3 little-endian, then Data4).
struct GuidBytes {
  uint8_t bytes[16];
};

struct InterfaceRecord {
  GuidBytes category;
  std::u16string symbolicLink;  // "\\?\pci#ven_...#{65e8773d-...}\hdvideo1"
  uint32_t devInst;
  bool enabled;
  bool devicePresent;
};

// Every registered interface of `category`, in registration order.
std::vector<InterfaceRecord> InterfacesOfCategory(const GuidBytes& category);

}  // namespace platform
