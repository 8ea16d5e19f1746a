// A test double of the bus a simulated board sits on.
#include "tests/sim/fake_bus.h"

#include <cstring>
#include <stdexcept>

#include "sim/family1/registers.h"

namespace sim_test {

namespace reg = sim::family1::reg;

void FakeBus::AddMemory(uint64_t busAddress, size_t bytes) {
  std::lock_guard lock(mutex_);
  memory_[busAddress].assign(bytes, 0);
}

uint8_t* FakeBus::Locate(uint64_t busAddress, size_t bytes) {
  return const_cast<uint8_t*>(static_cast<const FakeBus*>(this)->Locate(busAddress, bytes));
}

const uint8_t* FakeBus::Locate(uint64_t busAddress, size_t bytes) const {
  auto region = memory_.upper_bound(busAddress);
  if (region == memory_.begin()) return nullptr;
  --region;
  const uint64_t offset = busAddress - region->first;
  if (offset + bytes > region->second.size()) return nullptr;
  return region->second.data() + offset;
}

std::vector<uint8_t> FakeBus::ReadMemory(uint64_t busAddress, size_t bytes) const {
  std::lock_guard lock(mutex_);
  const uint8_t* at = Locate(busAddress, bytes);
  if (at == nullptr) throw std::out_of_range("no host memory there");
  return std::vector<uint8_t>(at, at + bytes);
}

void FakeBus::WriteMemory(uint64_t busAddress, const void* data, size_t bytes) {
  std::lock_guard lock(mutex_);
  uint8_t* at = Locate(busAddress, bytes);
  if (at == nullptr) throw std::out_of_range("no host memory there");
  std::memcpy(at, data, bytes);
}

void FakeBus::ServiceInterruptsOf(platform::PciFunction* board) {
  std::lock_guard lock(mutex_);
  serviced_ = board;
}

void FakeBus::KeepData(bool keep) {
  std::lock_guard lock(mutex_);
  keepData_ = keep;
}

void FakeBus::HoldTransfers() {
  std::lock_guard lock(mutex_);
  holding_ = true;
}

void FakeBus::ReleaseTransfers() {
  std::lock_guard lock(mutex_);
  holding_ = false;
  changed_.notify_all();
}

bool FakeBus::WaitForHeldTransfer(std::chrono::seconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return transfersWaiting_ > 0; });
}

std::vector<BusEvent> FakeBus::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

bool FakeBus::WaitFor(const std::function<bool(const std::vector<BusEvent>&)>& done, std::chrono::seconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return done(events_); });
}

bool FakeBus::LineAsserted() const {
  std::lock_guard lock(mutex_);
  return line_;
}

size_t FakeBus::RisingEdges() const {
  std::lock_guard lock(mutex_);
  return risingEdges_;
}

size_t FakeBus::RefusedTransfers() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

void FakeBus::Record(BusEvent event) {
  events_.push_back(std::move(event));
  changed_.notify_all();
}

void FakeBus::SetInterruptLine(bool asserted) {
  platform::PciFunction* board;
  {
    std::lock_guard lock(mutex_);
    if (asserted && !line_) ++risingEdges_;
    line_ = asserted;
    Record(BusEvent{asserted ? BusEvent::Kind::kLineUp : BusEvent::Kind::kLineDown});
    board = asserted ? serviced_ : nullptr;
  }
  // The routine runs inside the call, as a bus may run it: the board must not hold its lock here.
  if (board != nullptr) ServiceInterrupt(*board);
}

void FakeBus::ServiceInterrupt(platform::PciFunction& board) {
  BusEvent event{BusEvent::Kind::kInterrupt};
  event.status = board.ReadRegister(reg::kIntStatus);
  for (unsigned ch = 0; ch < event.partStatus.size(); ++ch)
    if ((event.status & reg::VideoStatusBit(ch)) != 0)
      event.partStatus[ch] = board.ReadRegister(reg::VideoPartStatus(ch));
  for (unsigned a = 0; a < event.halfStatus.size(); ++a)
    if ((event.status & reg::AudioStatusBit(a)) != 0) event.halfStatus[a] = board.ReadRegister(reg::AudioHalfStatus(a));
  {
    std::lock_guard lock(mutex_);
    Record(event);
  }
  board.WriteRegister(reg::kIntStatus, event.status);
}

bool FakeBus::DmaWrite(uint64_t busAddress, const void* data, size_t bytes) {
  std::unique_lock lock(mutex_);
  if (holding_) {
    ++transfersWaiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !holding_; });
    --transfersWaiting_;
  }
  uint8_t* at = Locate(busAddress, bytes);
  if (at == nullptr) {
    ++refused_;
    return false;
  }
  std::memcpy(at, data, bytes);
  BusEvent event{BusEvent::Kind::kDma, busAddress, bytes};
  if (keepData_) event.data.assign(at, at + bytes);
  Record(std::move(event));
  return true;
}

bool FakeBus::DmaRead(uint64_t busAddress, void* data, size_t bytes) {
  std::lock_guard lock(mutex_);
  const uint8_t* at = Locate(busAddress, bytes);
  if (at == nullptr) return false;
  std::memcpy(data, at, bytes);
  return true;
}

size_t CountOf(const std::vector<BusEvent>& events, BusEvent::Kind kind) {
  size_t count = 0;
  for (const BusEvent& event : events) count += event.kind == kind ? 1 : 0;
  return count;
}

std::vector<BusEvent> InterruptsWithBit(const std::vector<BusEvent>& events, uint32_t bit) {
  std::vector<BusEvent> found;
  for (const BusEvent& event : events)
    if (event.kind == BusEvent::Kind::kInterrupt && (event.status & bit) != 0) found.push_back(event);
  return found;
}

}  // namespace sim_test
