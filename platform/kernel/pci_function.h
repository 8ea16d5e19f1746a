// What the stand-in's PCI bus asks of a board plugged into a slot (the simulated boards implement it).
#pragma once

#include <cstddef>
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

// What the bus offers a board plugged into it.
class BusServices {
 public:
  virtual ~BusServices() = default;
  // The board's interrupt line. A level-sensitive line is serviced while it stays asserted; on a latched line each
  // change from deasserted to asserted is one interrupt.
  virtual void SetInterruptLine(bool asserted) = 0;
  // Bus-master transfers into and out of host memory at a bus address. A range that is not wholly inside one live
  // common buffer is a simulator error: it is reported, nothing is transferred, and the call returns false.
  virtual bool DmaWrite(uint64_t busAddress, const void* data, size_t bytes) = 0;
  virtual bool DmaRead(uint64_t busAddress, void* data, size_t bytes) = 0;
};

class PciFunction {
 public:
  virtual ~PciFunction() = default;
  // Called when the board is plugged (with the bus it may use from then on) and when it is unplugged (nullptr).
  virtual void Connect(BusServices* bus) {}
  // 32-bit accesses to memory BAR 0 at a byte offset (the register window the driver maps).
  virtual uint32_t ReadRegister(uint32_t offset) { return 0xFFFFFFFFu; }
  virtual void WriteRegister(uint32_t offset, uint32_t value) {}
  // The device power state the bus driver set (1 = D0 ... 4 = D3).
  virtual void PowerStateChanged(int deviceState) {}
  // The REG_MULTI_SZ bytes the bus reports for DevicePropertyHardwareID on its `query`-th query (0-based).
  virtual std::vector<uint8_t> HardwareIdProperty(unsigned query) = 0;
  // A faulty bus that reports success and the full length even when the caller's buffer was too small.
  virtual bool ReportsFullLengthWhenCut() const { return false; }
  // A 32-bit read of configuration space at a byte offset.
  virtual uint32_t ReadConfigDword(uint32_t offset) = 0;
  virtual PciResources Resources() const = 0;
};

}  // namespace platform
