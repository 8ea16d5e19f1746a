// What the stand-in's PCI bus asks of a board plugged into a slot (the simulated boards implement it).
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct PciResources {
  uint64_t barAddress = 0;     // physical address of the memory BAR
  uint32_t barLength = 0;      // bytes
  uint32_t interruptVector = 0;
  uint16_t interruptLevel = 0;
  bool interruptLatched = false;  // else level-sensitive
  bool interruptShared = false;
  bool interruptListedFirst = true;  // order of the two descriptors in the resource lists
};

class PciFunction {
 public:
  virtual ~PciFunction() = default;
  // The REG_MULTI_SZ bytes the bus reports for DevicePropertyHardwareID on its `query`-th query (0-based).
  virtual std::vector<uint8_t> HardwareIdProperty(unsigned query) = 0;
  // A faulty bus that reports success and the full length even when the caller's buffer was too small.
  virtual bool ReportsFullLengthWhenCut() const { return false; }
  // A 32-bit read of configuration space at a byte offset.
  virtual uint32_t ReadConfigDword(uint32_t offset) = 0;
  virtual PciResources Resources() const = 0;
};

}  // namespace platform
