// Ke: DPCs, queued in order and run one at a time on the machine's DPC thread at DISPATCH_LEVEL.
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include "nt/ke.h"
#include "platform/kernel/bugcheck.h"
#include "platform/kernel/dpc_queue.h"
#include "platform/kernel/irql.h"
#include "platform/kernel/pool.h"

namespace platform {
namespace {

// KDPC::Type of an initialised DPC (the kernel's object type number); fresh pool never holds it.
constexpr UCHAR kDpcObject = 0x13;

struct Queued {
  PRKDPC dpc;
  uint64_t ticket;  // order of insertion, for flushes
  const void* heldBy;  // the queuing thread while it stays above DISPATCH_LEVEL, else null
};

// Each thread's own address: who holds a DPC queued above DISPATCH_LEVEL.
thread_local const char t_thread = 0;
// How many of this thread's DPCs are held.
thread_local int t_held = 0;

struct DpcQueue {
  std::mutex lock;
  std::condition_variable work;      // the DPC thread waits for entries
  std::condition_variable finished;  // flushes wait for the queue to move on
  std::list<Queued> queue;
  uint64_t lastTicket = 0;
  bool running = false;
  uint64_t runningTicket = 0;
  bool threadStarted = false;
};

DpcQueue& Dpcs() {
  static auto* queue = new DpcQueue;  // never destroyed: the DPC thread lives as long as the process
  return *queue;
}

std::list<Queued>::iterator FirstRunnable(DpcQueue& q) {
  for (auto it = q.queue.begin(); it != q.queue.end(); ++it)
    if (it->heldBy == nullptr) return it;
  return q.queue.end();
}

std::list<Queued>::iterator Find(DpcQueue& q, PRKDPC dpc) {
  for (auto it = q.queue.begin(); it != q.queue.end(); ++it)
    if (it->dpc == dpc) return it;
  return q.queue.end();
}

[[noreturn]] void RunDpcs() {
  SetThreadIrql(DISPATCH_LEVEL);
  DpcQueue& q = Dpcs();
  std::unique_lock<std::mutex> held(q.lock);
  for (;;) {
    q.work.wait(held, [&] { return FirstRunnable(q) != q.queue.end(); });
    const auto first = FirstRunnable(q);
    Queued next = *first;
    q.queue.erase(first);
    PRKDPC dpc = next.dpc;
    PKDEFERRED_ROUTINE routine = dpc->DeferredRoutine;
    PVOID context = dpc->DeferredContext;
    PVOID argument1 = dpc->SystemArgument1;
    PVOID argument2 = dpc->SystemArgument2;
    const void* owner = dpc->PlatformOwner;
    q.running = true;
    q.runningTicket = next.ticket;
    held.unlock();
    {
      PoolOwnerScope charge(owner);
      routine(dpc, context, argument1, argument2);
    }
    if (KeGetCurrentIrql() != DISPATCH_LEVEL)
      BugCheck(kIrqlUnexpectedValue, "DPC routine", "the routine returned at another IRQL than DISPATCH_LEVEL",
               reinterpret_cast<uintptr_t>(routine), KeGetCurrentIrql());
    held.lock();
    q.running = false;
    q.finished.notify_all();
  }
}

}  // namespace

const void* QueuedDpcIn(const void* block, size_t bytes) {
  DpcQueue& q = Dpcs();
  std::lock_guard<std::mutex> guard(q.lock);
  auto begin = static_cast<const char*>(block);
  for (const Queued& entry : q.queue) {
    auto at = reinterpret_cast<const char*>(entry.dpc);
    if (at >= begin && at < begin + bytes) return entry.dpc;
  }
  return nullptr;
}

void ReleaseDpcsQueuedAboveDispatch() {
  if (t_held == 0) return;
  DpcQueue& q = Dpcs();
  std::lock_guard<std::mutex> guard(q.lock);
  for (Queued& entry : q.queue)
    if (entry.heldBy == &t_thread) entry.heldBy = nullptr;
  t_held = 0;
  q.work.notify_one();
}

const void* QueuedDpcOf(const void* owner) {
  DpcQueue& q = Dpcs();
  std::lock_guard<std::mutex> guard(q.lock);
  for (const Queued& entry : q.queue)
    if (entry.dpc->PlatformOwner == owner) return entry.dpc;
  return nullptr;
}

}  // namespace platform

using platform::Dpcs;

EXTERN_C void KeInitializeDpc(PRKDPC dpc, PKDEFERRED_ROUTINE deferredRoutine, PVOID deferredContext) {
  platform::DpcQueue& q = Dpcs();
  std::lock_guard<std::mutex> guard(q.lock);
  if (platform::Find(q, dpc) != q.queue.end())
    platform::BugCheck(platform::kTimerOrDpcInvalid, "KeInitializeDpc", "re-initialising a DPC that is queued",
                       reinterpret_cast<uintptr_t>(dpc));
  dpc->Type = platform::kDpcObject;
  dpc->Importance = 1;
  dpc->Number = 0;
  dpc->DeferredRoutine = deferredRoutine;
  dpc->DeferredContext = deferredContext;
  dpc->SystemArgument1 = nullptr;
  dpc->SystemArgument2 = nullptr;
  dpc->PlatformOwner = const_cast<void*>(platform::CurrentPoolOwner());
}

EXTERN_C BOOLEAN KeInsertQueueDpc(PRKDPC dpc, PVOID systemArgument1, PVOID systemArgument2) {
  platform::DpcQueue& q = Dpcs();
  std::lock_guard<std::mutex> guard(q.lock);
  if (dpc->Type != platform::kDpcObject || dpc->DeferredRoutine == nullptr)
    platform::BugCheck(platform::kTimerOrDpcInvalid, "KeInsertQueueDpc", "the DPC was never initialised",
                       reinterpret_cast<uintptr_t>(dpc));
  if (platform::Find(q, dpc) != q.queue.end()) return FALSE;
  dpc->SystemArgument1 = systemArgument1;
  dpc->SystemArgument2 = systemArgument2;
  const bool aboveDispatch = KeGetCurrentIrql() > DISPATCH_LEVEL;
  q.queue.push_back(platform::Queued{dpc, ++q.lastTicket, aboveDispatch ? &platform::t_thread : nullptr});
  if (aboveDispatch) ++platform::t_held;
  if (!q.threadStarted) {
    std::thread(platform::RunDpcs).detach();
    q.threadStarted = true;
  }
  q.work.notify_one();
  return TRUE;
}

EXTERN_C BOOLEAN KeRemoveQueueDpc(PRKDPC dpc) {
  platform::DpcQueue& q = Dpcs();
  std::lock_guard<std::mutex> guard(q.lock);
  auto it = platform::Find(q, dpc);
  if (it == q.queue.end()) return FALSE;
  q.queue.erase(it);
  q.finished.notify_all();
  return TRUE;
}

EXTERN_C void KeFlushQueuedDpcs(void) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "KeFlushQueuedDpcs");
  platform::DpcQueue& q = Dpcs();
  std::unique_lock<std::mutex> held(q.lock);
  // Every DPC queued before this call has a ticket up to `last`; wait until none of them is queued or running.
  uint64_t last = q.lastTicket;
  q.finished.wait(held, [&] {
    bool queuedBefore = !q.queue.empty() && q.queue.front().ticket <= last;
    bool runningBefore = q.running && q.runningTicket <= last;
    return !queuedBefore && !runningBefore;
  });
}
