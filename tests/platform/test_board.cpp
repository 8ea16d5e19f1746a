// A minimal PCI function for the stand-in's own tests.
#include "tests/platform/test_board.h"

namespace platform_test {

TestBoard::TestBoard(Options options) {
  resources_.barAddress = options.barAddress;
  resources_.barLength = 0x10000;
  resources_.interruptVector = options.line;
  resources_.interruptLevel = 5;
  resources_.interruptLatched = options.latched;
  resources_.interruptShared = options.shared;
}

void TestBoard::Raise(uint32_t bits) {
  std::lock_guard<std::mutex> guard(lock_);
  cause_ |= bits;
  if (resources_.interruptLatched) {
    if (platform::BusServices* bus = bus_.load()) {
      bus->SetInterruptLine(true);
      bus->SetInterruptLine(false);
    }
    return;
  }
  DriveLine();
}

uint32_t TestBoard::Cause() {
  std::lock_guard<std::mutex> guard(lock_);
  return cause_;
}

std::vector<uint32_t> TestBoard::Reads() {
  std::lock_guard<std::mutex> guard(lock_);
  return reads_;
}

uint32_t TestBoard::ReadRegister(uint32_t offset) {
  std::lock_guard<std::mutex> guard(lock_);
  reads_.push_back(offset);
  if (offset == kCause) return cause_;
  auto it = registers_.find(offset);
  return it == registers_.end() ? 0 : it->second;
}

void TestBoard::WriteRegister(uint32_t offset, uint32_t value) {
  std::lock_guard<std::mutex> guard(lock_);
  if (offset != kCause) {
    registers_[offset] = value;
    return;
  }
  cause_ &= ~value;
  if (!resources_.interruptLatched) DriveLine();
}

void TestBoard::DriveLine() {
  if (platform::BusServices* bus = bus_.load()) bus->SetInterruptLine(cause_ != 0);
}

}  // namespace platform_test
