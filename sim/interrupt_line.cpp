// A board's interrupt line.
#include "sim/interrupt_line.h"

namespace sim {

void InterruptLine::SetLatched(bool latched) {
  std::lock_guard lock(mutex_);
  latched_ = latched;
}

void InterruptLine::Want(bool asserted, bool newEvent) {
  std::lock_guard lock(mutex_);
  wanted_ = asserted;
  if (latched_ && asserted && newEvent && driven_) edgeOwed_ = true;
}

void InterruptLine::Drive(platform::BusServices& bus) {
  std::unique_lock lock(mutex_);
  if (driving_) return;
  driving_ = true;
  for (;;) {
    bool next;
    if (driven_ && (edgeOwed_ || !wanted_)) {
      next = false;  // an owed edge first drops the line; the next turn raises it again
      edgeOwed_ = false;
    } else if (!driven_ && wanted_) {
      next = true;
      edgeOwed_ = false;  // this rise is the edge
    } else {
      break;
    }
    driven_ = next;
    lock.unlock();
    bus.SetInterruptLine(next);
    lock.lock();
  }
  driving_ = false;
}

bool InterruptLine::Asserted() const {
  std::lock_guard lock(mutex_);
  return driven_;
}

}  // namespace sim
