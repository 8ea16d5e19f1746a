// A minimal PCI function for the stand-in's own tests: a cause register driving the line, and plain registers.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include <ntddk.h>

#include "platform/kernel/pci_function.h"

namespace platform_test {

class TestBoard : public platform::PciFunction {
 public:
  // BAR register offsets.
  static constexpr uint32_t kCause = 0x0;  // read: pending cause bits; write: clears the bits written (1 to clear)

  struct Options {
    uint32_t line = 3;
    bool latched = false;
    bool shared = false;
    uint64_t barAddress = 0xE0000000;
  };
  explicit TestBoard(Options options);

  // Sets cause bits. A level-sensitive board holds its line asserted while any is set; a latched one pulses it.
  void Raise(uint32_t bits);
  uint32_t Cause();
  // The register offsets the driver side read, in order.
  std::vector<uint32_t> Reads();
  platform::BusServices* Bus() { return bus_.load(); }
  int PowerState() const { return powerState_.load(); }

  void Connect(platform::BusServices* bus) override { bus_.store(bus); }
  uint32_t ReadRegister(uint32_t offset) override;
  void WriteRegister(uint32_t offset, uint32_t value) override;
  void PowerStateChanged(int deviceState) override { powerState_.store(deviceState); }
  std::vector<uint8_t> HardwareIdProperty(unsigned) override { return {0, 0, 0, 0}; }
  uint32_t ReadConfigDword(uint32_t offset) override { return offset == 0 ? 0x5678ABCDu : 0; }
  platform::PciResources Resources() const override { return resources_; }

 private:
  void DriveLine();  // lock held

  platform::PciResources resources_;
  std::atomic<platform::BusServices*> bus_{nullptr};
  std::atomic<int> powerState_{1};
  std::mutex lock_;
  uint32_t cause_ = 0;
  std::map<uint32_t, uint32_t> registers_;
  std::vector<uint32_t> reads_;
};

// A driver that loads and binds to nothing, for tests that need a machine with boards but no function driver.
inline NTSTATUS BareDriverEntry(PDRIVER_OBJECT, PUNICODE_STRING) { return STATUS_SUCCESS; }

}  // namespace platform_test
