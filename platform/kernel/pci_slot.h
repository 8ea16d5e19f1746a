// A plugged board as the machine's buses see it: the bus services it is given, its BAR window and interrupt line.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/kernel/pci_function.h"

namespace platform {

// One per device node, from Plug until the node is deleted; the board reaches the machine only through it.
class PciSlot final : public BusServices {
 public:
  PciSlot(const void* node, PciFunction& board);
  ~PciSlot() override;  // lowers the board's interrupt output
  PciSlot(const PciSlot&) = delete;
  PciSlot& operator=(const PciSlot&) = delete;

  // The BAR and interrupt line the board decodes from now on (Plug, and each Start).
  void AssignResources(const PciResources& resources);
  // The device is removed: its BAR can no longer be mapped. The board can still drive its line and bus-master.
  void Release();

  void SetInterruptLine(bool asserted) override;
  bool DmaWrite(uint64_t busAddress, const void* data, size_t bytes) override;
  bool DmaRead(uint64_t busAddress, void* data, size_t bytes) override;

 private:
  const void* const node_;
  std::mutex lock_;
  uint32_t vector_ = 0;
  bool asserted_ = false;
};

struct BarWindow {
  const void* node;
  PciFunction* board;
  uint64_t address;
  uint64_t length;
};
// The BAR of a plugged, not yet removed board that holds [address, address + bytes), if any.
std::optional<BarWindow> FindBarHolding(uint64_t address, uint64_t bytes);
// True when a plugged board's interrupt line has this system vector.
bool IsBoardInterruptVector(uint32_t vector);

}  // namespace platform
