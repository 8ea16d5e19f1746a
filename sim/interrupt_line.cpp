// A board's interrupt line.
#include "sim/interrupt_line.h"

#include <thread>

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
  if (driving_ && driver_ == std::this_thread::get_id()) return;  // a call from inside this thread's bus call
  // Another thread's drive may still be carrying an older level to the bus: the level this caller wanted is on the
  // bus only when that drive has ended. A service routine that acknowledged returns after its line dropped.
  driveEnded_.wait(lock, [&] { return !driving_; });
  driving_ = true;
  driver_ = std::this_thread::get_id();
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
  driveEnded_.notify_all();
}

bool InterruptLine::Asserted() const {
  std::lock_guard lock(mutex_);
  return driven_;
}

}  // namespace sim
