// A simulated board's PCI identity and the hardware-ID strings the bus reports for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct PciIdentity {
  uint16_t vendorId = 0;
  uint16_t deviceId = 0;
  uint32_t subsystem = 0;  // subsystem ID << 16 | subsystem vendor ID, as Windows prints it
  uint8_t revision = 0;
};

// The hardware IDs Windows builds for a PCI function, most specific first:
// PCI\VEN_v&DEV_d&SUBSYS_s&REV_r, PCI\VEN_v&DEV_d&SUBSYS_s, PCI\VEN_v&DEV_d&REV_r, PCI\VEN_v&DEV_d.
std::vector<std::u16string> HardwareIds(const PciIdentity& identity);
// The same list as REG_MULTI_SZ bytes: UTF-16LE strings, each NUL-terminated, and one more NUL at the end.
std::vector<uint8_t> MultiStringBytes(const std::vector<std::u16string>& strings);

}  // namespace sim
