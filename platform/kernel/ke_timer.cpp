// Ke: kernel timers. One timer thread signals each timer when it falls due and queues its DPC; periodic timers re-arm.
#include <algorithm>
#include <condition_variable>
#include <map>
#include <thread>

#include "nt/ke.h"
#include "platform/kernel/bugcheck.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/dispatcher.h"
#include "platform/kernel/irql.h"
#include "platform/kernel/pool.h"
#include "platform/kernel/timer_table.h"

namespace platform {
namespace {

struct Armed {
  int64_t due;        // machine time (Now100ns)
  int64_t period;     // 100 ns units; 0 for a one-shot timer
  PKDPC dpc;          // may be NULL
};

// Guarded by the dispatcher lock, like the timers' signal states.
struct TimerTable {
  std::map<PKTIMER, Armed> armed;
  std::condition_variable changed;  // the timer thread waits for the next due time or a new timer
  bool threadStarted = false;
};

TimerTable& Timers() {
  static auto* table = new TimerTable;  // never destroyed: the timer thread lives as long as the process
  return *table;
}

DISPATCHER_HEADER* TimerHeader(PKTIMER timer, const char* call) {
  DISPATCHER_HEADER* header = WaitableHeader(timer, call);
  if (header->Type != kNotificationTimerObject && header->Type != kSynchronizationTimerObject)
    BugCheck(kTimerOrDpcInvalid, call, "the object is not an initialised timer", reinterpret_cast<uintptr_t>(timer));
  return header;
}

// Signals every timer that is due, queues its DPC (with the system time as the two arguments) and re-arms
// periodic timers. Dispatcher lock held, so that a cancel either stops a timer before this or finds its DPC queued.
void FireDueTimers(TimerTable& table, int64_t now) {
  for (auto it = table.armed.begin(); it != table.armed.end();) {
    PKTIMER timer = it->first;
    Armed& armed = it->second;
    if (armed.due > now) {
      ++it;
      continue;
    }
    timer->Header.SignalState = 1;
    if (armed.dpc != nullptr) {
      LARGE_INTEGER systemTime;
      systemTime.QuadPart = SystemTimeOrigin100ns() + now;
      KeInsertQueueDpc(armed.dpc, reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(systemTime.LowPart)),
                       reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(static_cast<ULONG>(systemTime.HighPart))));
    }
    if (armed.period == 0) {
      it = table.armed.erase(it);
      continue;
    }
    // Due times stay on the grid of the first one, so a periodic timer does not drift; missed ticks are skipped.
    do armed.due += armed.period;
    while (armed.due <= now);
    ++it;
  }
  WakeDispatcherWaiters();
}

[[noreturn]] void RunTimers() {
  TimerTable& table = Timers();
  std::unique_lock<std::mutex> held(DispatcherLock());
  for (;;) {
    int64_t next = kNoDeadline;
    for (const auto& [timer, armed] : table.armed) next = std::min(next, armed.due);
    if (next > Now100ns()) {
      WaitUntil100ns(table.changed, held, next);
      continue;
    }
    FireDueTimers(table, Now100ns());
  }
}

BOOLEAN Arm(PKTIMER timer, LARGE_INTEGER dueTime, LONG period, PKDPC dpc, const char* call) {
  RequireIrqlAtMost(DISPATCH_LEVEL, call);
  if (period < 0) BugCheck(kPlatformMisuse, call, "a negative period", reinterpret_cast<uintptr_t>(timer));
  TimerTable& table = Timers();
  std::lock_guard<std::mutex> guard(DispatcherLock());
  TimerHeader(timer, call)->SignalState = 0;
  BOOLEAN wasArmed = table.armed.erase(timer) != 0;
  table.armed[timer] = Armed{DeadlineOfDueTime(dueTime.QuadPart), static_cast<int64_t>(period) * 10000, dpc};
  if (!table.threadStarted) {
    std::thread(RunTimers).detach();
    table.threadStarted = true;
  }
  table.changed.notify_all();
  return wasArmed;
}

}  // namespace

const void* ArmedTimerIn(const void* block, size_t bytes) {
  std::lock_guard<std::mutex> guard(DispatcherLock());
  auto begin = static_cast<const char*>(block);
  for (const auto& [timer, armed] : Timers().armed) {
    auto at = reinterpret_cast<const char*>(timer);
    if (at >= begin && at < begin + bytes) return timer;
  }
  return nullptr;
}

const void* ArmedTimerOf(const void* owner) {
  std::lock_guard<std::mutex> guard(DispatcherLock());
  for (const auto& [timer, armed] : Timers().armed)
    if (timer->PlatformOwner == owner) return timer;
  return nullptr;
}

}  // namespace platform

EXTERN_C void KeInitializeTimerEx(PKTIMER timer, TIMER_TYPE type) {
  platform::RequireIrqlAtMost(DISPATCH_LEVEL, "KeInitializeTimerEx");
  std::lock_guard<std::mutex> guard(platform::DispatcherLock());
  if (platform::Timers().armed.count(timer) != 0)
    platform::BugCheck(platform::kTimerOrDpcInvalid, "KeInitializeTimer", "re-initialising a timer that is set",
                       reinterpret_cast<uintptr_t>(timer));
  timer->Header.Type =
      type == SynchronizationTimer ? platform::kSynchronizationTimerObject : platform::kNotificationTimerObject;
  timer->Header.SignalState = 0;
  timer->PlatformOwner = const_cast<void*>(platform::CurrentPoolOwner());
}

EXTERN_C void KeInitializeTimer(PKTIMER timer) { KeInitializeTimerEx(timer, NotificationTimer); }

EXTERN_C BOOLEAN KeSetTimer(PKTIMER timer, LARGE_INTEGER dueTime, PKDPC dpc) {
  return platform::Arm(timer, dueTime, 0, dpc, "KeSetTimer");
}

EXTERN_C BOOLEAN KeSetTimerEx(PKTIMER timer, LARGE_INTEGER dueTime, LONG period, PKDPC dpc) {
  return platform::Arm(timer, dueTime, period, dpc, "KeSetTimerEx");
}

EXTERN_C BOOLEAN KeCancelTimer(PKTIMER timer) {
  platform::RequireIrqlAtMost(DISPATCH_LEVEL, "KeCancelTimer");
  std::lock_guard<std::mutex> guard(platform::DispatcherLock());
  platform::TimerHeader(timer, "KeCancelTimer");
  return platform::Timers().armed.erase(timer) != 0;
}

EXTERN_C BOOLEAN KeReadStateTimer(PKTIMER timer) {
  std::lock_guard<std::mutex> guard(platform::DispatcherLock());
  return platform::TimerHeader(timer, "KeReadStateTimer")->SignalState > 0;
}
