// A board's interrupt line: drives the bus's line to the level the board wants, one caller at a time, in order.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/kernel/pci_function.h"

namespace sim {

// The board decides the level under its own lock (Want) and drives the bus after releasing it (Drive): the bus may
// run the interrupt service routine synchronously, and that routine reads and writes the board's registers. Drive
// calls the bus without any lock held, one caller at a time: a Drive that finds another thread driving waits for it
// to end and then drives the level wanted by then, so that the level a caller wanted is on the bus when its Drive
// returns (a service routine's acknowledgement has dropped the line before the routine returns). The driving caller
// re-reads the wanted level after every bus call, so a Drive from inside its own bus call leaves the work to it.
class InterruptLine {
 public:
  // A latched (edge) line: an event that arrives while the line is already asserted gets an edge of its own (the
  // line drops and rises again), so no event is hidden behind one that is still pending.
  void SetLatched(bool latched);

  // The level the board wants; `newEvent` says a status bit just became pending.
  void Want(bool asserted, bool newEvent);

  // Brings `bus`'s line to the wanted level.
  void Drive(platform::BusServices& bus);

  // The level last given to the bus.
  bool Asserted() const;

 private:
  mutable std::mutex mutex_;
  bool latched_ = false;
  bool wanted_ = false;
  bool edgeOwed_ = false;
  bool driven_ = false;
  bool driving_ = false;
  std::thread::id driver_;
  std::condition_variable driveEnded_;
};

}  // namespace sim
