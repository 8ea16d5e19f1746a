// A test double of the bus one simulated board sits on: host memory at chosen bus addresses, the interrupt line it
// drives, and a minimal interrupt routine that reads and acknowledges the board's status inside SetInterruptLine.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/kernel/pci_function.h"

namespace sim_test {

struct BusEvent {
  enum class Kind { kDma, kLineUp, kLineDown, kInterrupt };
  Kind kind;
  // kDma: where and what landed (data kept only while KeepData is on).
  uint64_t busAddress = 0;
  size_t bytes = 0;
  std::vector<uint8_t> data;
  // kInterrupt: what the routine read: the status and, for its raised bits, the part or half status.
  uint32_t status = 0;
  std::array<uint32_t, 8> partStatus{};
  std::array<uint32_t, 8> halfStatus{};
};

class FakeBus : public platform::BusServices {
 public:
  // Host memory that DMA may reach: `bytes` at `busAddress`, zero-filled.
  void AddMemory(uint64_t busAddress, size_t bytes);
  // A copy of `bytes` of host memory at `busAddress` (which must lie in one region).
  std::vector<uint8_t> ReadMemory(uint64_t busAddress, size_t bytes) const;
  void WriteMemory(uint64_t busAddress, const void* data, size_t bytes);

  // From now on each rise of the line runs the interrupt routine on `board` (nullptr: the line only is recorded).
  void ServiceInterruptsOf(platform::PciFunction* board);
  void KeepData(bool keep);

  // While transfers are held each DMA write waits, without landing, until they are released.
  void HoldTransfers();
  void ReleaseTransfers();
  // Waits until a transfer is waiting, or a generous limit passed; returns whether one is.
  bool WaitForHeldTransfer(std::chrono::seconds limit = std::chrono::seconds(60)) const;

  std::vector<BusEvent> Events() const;
  // Waits until `done(events)` holds, or a generous limit passed; returns whether it held.
  bool WaitFor(const std::function<bool(const std::vector<BusEvent>&)>& done,
               std::chrono::seconds limit = std::chrono::seconds(60)) const;
  bool LineAsserted() const;
  size_t RisingEdges() const;
  size_t RefusedTransfers() const;

  void SetInterruptLine(bool asserted) override;
  bool DmaWrite(uint64_t busAddress, const void* data, size_t bytes) override;
  bool DmaRead(uint64_t busAddress, void* data, size_t bytes) override;

 private:
  void ServiceInterrupt(platform::PciFunction& board);
  uint8_t* Locate(uint64_t busAddress, size_t bytes);
  const uint8_t* Locate(uint64_t busAddress, size_t bytes) const;
  void Record(BusEvent event);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<uint64_t, std::vector<uint8_t>> memory_;
  std::vector<BusEvent> events_;
  platform::PciFunction* serviced_ = nullptr;
  bool keepData_ = false;
  bool holding_ = false;
  size_t transfersWaiting_ = 0;
  bool line_ = false;
  size_t risingEdges_ = 0;
  size_t refused_ = 0;
};

// Counts of a kind of event, and the interrupts that raised a given status bit.
size_t CountOf(const std::vector<BusEvent>& events, BusEvent::Kind kind);
std::vector<BusEvent> InterruptsWithBit(const std::vector<BusEvent>& events, uint32_t bit);

}  // namespace sim_test
