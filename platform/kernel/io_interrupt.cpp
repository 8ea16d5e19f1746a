// Io and Ke: interrupt objects, served by one thread per connected vector as the boards drive its line.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "nt/io.h"
#include "platform/kernel/bugcheck.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/fault_knobs.h"
#include "platform/kernel/interrupt_lines.h"
#include "platform/kernel/irql.h"
#include "platform/kernel/pci_slot.h"
#include "platform/kernel/pool.h"
#include "platform/kernel/spin_lock.h"

struct _KINTERRUPT {
  PKSERVICE_ROUTINE routine;
  PVOID context;
  KSPIN_LOCK ownLock;
  PKSPIN_LOCK lock;  // the caller's lock, or ownLock
  KIRQL synchronizeIrql;
  KINTERRUPT_MODE mode;
  bool shared;
  const void* owner;
};

namespace platform {
namespace {

// A line that every service routine declined while it stayed asserted is retried after this pause (100 ns units),
// so that a storm shows in the counters without starving the machine.
constexpr int64_t kStormPause = 1000;

struct Line {
  std::vector<PKINTERRUPT> chain;      // connected interrupts, in connection order
  std::map<const void*, bool> level;   // each source's output
  std::deque<const void*> edges;       // rising edges not yet serviced, by source (latched connections)
  std::thread thread;
  uint64_t generation = 0;             // the serving thread stops when this moves past the one it was started for
  bool running = false;                // a pass over the chain is under way
  uint64_t pass = 0;
  std::condition_variable wake;        // the serving thread waits here
  std::condition_variable idle;        // disconnection waits here for a pass to end
};

struct Controller {
  std::mutex lock;
  std::map<uint32_t, std::unique_ptr<Line>> lines;
  std::map<const void*, InterruptCounters> counters;
};

Controller& Interrupts() {
  static auto* controller = new Controller;
  return *controller;
}

Line& LineOf(Controller& c, uint32_t vector) {
  std::unique_ptr<Line>& line = c.lines[vector];
  if (!line) line = std::make_unique<Line>();
  return *line;
}

bool AnyAsserted(const Line& line) {
  for (const auto& [source, asserted] : line.level)
    if (asserted) return true;
  return false;
}

bool IsLatched(const Line& line) { return line.chain.front()->mode == Latched; }

bool Pending(const Line& line) {
  if (line.chain.empty()) return false;
  return IsLatched(line) ? !line.edges.empty() : AnyAsserted(line);
}

// Whether `interrupt`'s own device is asking for service in this pass (any source when it has no device).
bool OwnerAsking(const Line& line, PKINTERRUPT interrupt, const void* edgeSource, bool latched) {
  if (latched) return interrupt->owner == nullptr || edgeSource == interrupt->owner;
  if (interrupt->owner == nullptr) return AnyAsserted(line);
  auto it = line.level.find(interrupt->owner);
  return it != line.level.end() && it->second;
}

bool CallServiceRoutine(PKINTERRUPT interrupt) {
  SetThreadIrql(interrupt->synchronizeIrql);
  AcquireSpinLockWord(interrupt->lock, "interrupt dispatch");
  BOOLEAN claimed;
  {
    PoolOwnerScope charge(interrupt->owner);
    claimed = interrupt->routine(interrupt, interrupt->context);
  }
  if (KeGetCurrentIrql() != interrupt->synchronizeIrql)
    BugCheck(kIrqlUnexpectedValue, "interrupt service routine", "the routine returned at another IRQL",
             reinterpret_cast<uintptr_t>(interrupt->routine), KeGetCurrentIrql(), interrupt->synchronizeIrql);
  ReleaseSpinLockWord(interrupt->lock, "interrupt dispatch");
  SetThreadIrql(PASSIVE_LEVEL);
  return claimed != FALSE;
}

// One pass: a level-sensitive line calls the chain until a routine claims the interrupt; a latched line offers
// the edge to every routine. Controller lock held on entry and exit, released around each call.
bool ServeOnce(Controller& c, Line& line, std::unique_lock<std::mutex>& held) {
  bool latched = IsLatched(line);
  const void* edgeSource = nullptr;
  if (latched) {
    edgeSource = line.edges.front();
    line.edges.pop_front();
  }
  std::vector<PKINTERRUPT> chain = line.chain;
  line.running = true;
  ++line.pass;
  bool claimedAny = false;
  for (PKINTERRUPT interrupt : chain) {
    bool asking = OwnerAsking(line, interrupt, edgeSource, latched);
    held.unlock();
    bool claimed = CallServiceRoutine(interrupt);
    held.lock();
    InterruptCounters& counters = c.counters[interrupt->owner];
    ++counters.isrCalls;
    if (!claimed && asking) ++counters.declinedWhileAsserted;
    claimedAny = claimedAny || claimed;
    if (claimed && !latched) break;
  }
  line.running = false;
  line.idle.notify_all();
  return claimedAny;
}

void ServeLine(Line* line, uint64_t generation) {
  Controller& c = Interrupts();
  std::unique_lock<std::mutex> held(c.lock);
  for (;;) {
    line->wake.wait(held, [&] { return line->generation != generation || Pending(*line); });
    if (line->generation != generation) return;
    bool claimed = ServeOnce(c, *line, held);
    if (!claimed && !line->chain.empty() && !IsLatched(*line) && AnyAsserted(*line))
      WaitUntil100ns(line->wake, held, Now100ns() + kStormPause);
  }
}

Line* LineConnecting(Controller& c, PKINTERRUPT interrupt) {
  for (auto& [vector, line] : c.lines)
    for (PKINTERRUPT connected : line->chain)
      if (connected == interrupt) return line.get();
  return nullptr;
}

}  // namespace

void DriveInterruptLine(uint32_t vector, const void* source, bool asserted) {
  Controller& c = Interrupts();
  std::lock_guard<std::mutex> guard(c.lock);
  Line& line = LineOf(c, vector);
  bool was = line.level[source];
  line.level[source] = asserted;
  if (asserted && !was && !line.chain.empty()) line.edges.push_back(source);
  line.wake.notify_all();
}

InterruptCounters InterruptCountersOf(const void* owner) {
  Controller& c = Interrupts();
  std::lock_guard<std::mutex> guard(c.lock);
  auto it = c.counters.find(owner);
  return it == c.counters.end() ? InterruptCounters{} : it->second;
}

void ResetInterruptCounters(const void* owner) {
  Controller& c = Interrupts();
  std::lock_guard<std::mutex> guard(c.lock);
  c.counters.erase(owner);
}

const void* ConnectedInterruptOf(const void* owner) {
  Controller& c = Interrupts();
  std::lock_guard<std::mutex> guard(c.lock);
  for (const auto& [vector, line] : c.lines)
    for (PKINTERRUPT interrupt : line->chain)
      if (interrupt->owner == owner) return interrupt;
  return nullptr;
}

}  // namespace platform

EXTERN_C NTSTATUS IoConnectInterrupt(PKINTERRUPT* interruptObject, PKSERVICE_ROUTINE serviceRoutine,
                                     PVOID serviceContext, PKSPIN_LOCK spinLock, ULONG vector, KIRQL irql,
                                     KIRQL synchronizeIrql, KINTERRUPT_MODE interruptMode, BOOLEAN shareVector,
                                     KAFFINITY, BOOLEAN) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "IoConnectInterrupt");
  if (interruptObject == nullptr || serviceRoutine == nullptr)
    platform::BugCheck(platform::kPlatformMisuse, "IoConnectInterrupt", "no interrupt object pointer or routine");
  if (irql <= DISPATCH_LEVEL || irql > HIGH_LEVEL || synchronizeIrql < irql || synchronizeIrql > HIGH_LEVEL ||
      !platform::IsBoardInterruptVector(vector))
    return STATUS_INVALID_PARAMETER;
  if (platform::TakeInterruptConnectFault()) return STATUS_INSUFFICIENT_RESOURCES;
  platform::Controller& c = platform::Interrupts();
  std::unique_lock<std::mutex> held(c.lock);
  platform::Line& line = platform::LineOf(c, vector);
  if (!line.chain.empty()) {
    // Sharing needs every connection to agree to it and to the line's mode.
    PKINTERRUPT first = line.chain.front();
    if (!shareVector || !first->shared || first->mode != interruptMode) return STATUS_INVALID_PARAMETER;
  }
  auto* interrupt = new _KINTERRUPT{serviceRoutine, serviceContext, 0, nullptr, synchronizeIrql, interruptMode,
                                    shareVector != FALSE, platform::CurrentPoolOwner()};
  interrupt->lock = spinLock != nullptr ? spinLock : &interrupt->ownLock;
  line.chain.push_back(interrupt);
  if (!line.thread.joinable()) line.thread = std::thread(platform::ServeLine, &line, ++line.generation);
  // The routine may run from here on, before the caller has the object, as on Windows.
  line.wake.notify_all();
  held.unlock();
  *interruptObject = interrupt;
  return STATUS_SUCCESS;
}

EXTERN_C void IoDisconnectInterrupt(PKINTERRUPT interruptObject) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "IoDisconnectInterrupt");
  platform::Controller& c = platform::Interrupts();
  std::unique_lock<std::mutex> held(c.lock);
  platform::Line* line = platform::LineConnecting(c, interruptObject);
  if (line == nullptr)
    platform::BugCheck(platform::kPlatformMisuse, "IoDisconnectInterrupt", "the interrupt is not connected",
                       reinterpret_cast<uintptr_t>(interruptObject));
  std::erase(line->chain, interruptObject);
  // A pass that began before the removal may still call the routine: wait for it. Later passes do not see it.
  if (line->running) {
    uint64_t pass = line->pass;
    line->idle.wait(held, [&] { return !line->running || line->pass != pass; });
  }
  std::thread finished;
  if (line->chain.empty()) {
    ++line->generation;
    line->edges.clear();
    line->wake.notify_all();
    finished = std::move(line->thread);
  }
  held.unlock();
  if (finished.joinable()) finished.join();
  delete interruptObject;
}

EXTERN_C BOOLEAN KeSynchronizeExecution(PKINTERRUPT interrupt, PKSYNCHRONIZE_ROUTINE synchronizeRoutine,
                                        PVOID synchronizeContext) {
  KIRQL old = KfRaiseIrql(interrupt->synchronizeIrql);
  platform::AcquireSpinLockWord(interrupt->lock, "KeSynchronizeExecution");
  BOOLEAN result = synchronizeRoutine(synchronizeContext);
  platform::ReleaseSpinLockWord(interrupt->lock, "KeSynchronizeExecution");
  KeLowerIrql(old);
  return result;
}
