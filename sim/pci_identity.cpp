// Hardware-ID strings of a simulated PCI function.
#include "sim/pci_identity.h"

#include <cstdio>

namespace sim {
namespace {

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

std::vector<std::u16string> HardwareIds(const PciIdentity& identity) {
  char base[32];
  std::snprintf(base, sizeof base, "PCI\\VEN_%04X&DEV_%04X", identity.vendorId, identity.deviceId);
  char subsys[32];
  std::snprintf(subsys, sizeof subsys, "&SUBSYS_%08X", identity.subsystem);
  char rev[16];
  std::snprintf(rev, sizeof rev, "&REV_%02X", identity.revision);
  std::string b(base);
  return {Utf16(b + subsys + rev), Utf16(b + subsys), Utf16(b + rev), Utf16(b)};
}

std::vector<uint8_t> MultiStringBytes(const std::vector<std::u16string>& strings) {
  std::vector<uint8_t> bytes;
  auto put = [&bytes](char16_t c) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  };
  for (const std::u16string& s : strings) {
    for (char16_t c : s) put(c);
    put(0);
  }
  put(0);
  return bytes;
}

}  // namespace sim
