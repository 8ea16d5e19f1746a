// Ex: system work items, run by a pool of worker threads at PASSIVE_LEVEL in the order they were queued.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "nt/ex.h"
#include "nt/ke.h"
#include "platform/kernel/bugcheck.h"
#include "platform/kernel/irql.h"
#include "platform/kernel/pool.h"
#include "platform/kernel/work_queue.h"

namespace platform {
namespace {

// Enough workers that one work routine waiting for another's result does not stall the queue.
constexpr int kWorkerThreads = 4;

struct Work {
  const void* item;
  const void* owner;
  std::function<void()> run;
};

struct WorkQueue {
  std::mutex lock;
  std::condition_variable work;
  std::deque<Work> queue;
  bool workersStarted = false;
};

WorkQueue& Workers() {
  static auto* queue = new WorkQueue;  // never destroyed: the workers live as long as the process
  return *queue;
}

[[noreturn]] void RunWorker() {
  SetThreadIrql(PASSIVE_LEVEL);
  WorkQueue& q = Workers();
  std::unique_lock<std::mutex> held(q.lock);
  for (;;) {
    q.work.wait(held, [&] { return !q.queue.empty(); });
    Work next = std::move(q.queue.front());
    q.queue.pop_front();
    held.unlock();
    {
      PoolOwnerScope charge(next.owner);
      next.run();
    }
    if (KeGetCurrentIrql() != PASSIVE_LEVEL)
      BugCheck(kWorkerThreadReturnedAtBadIrql, "work item", "the routine returned above PASSIVE_LEVEL",
               reinterpret_cast<uintptr_t>(next.item), KeGetCurrentIrql());
    held.lock();
  }
}

}  // namespace

void QueueSystemWork(const void* item, const void* owner, std::function<void()> run, const char* call) {
  RequireIrqlAtMost(DISPATCH_LEVEL, call);
  WorkQueue& q = Workers();
  std::lock_guard<std::mutex> guard(q.lock);
  if (item != nullptr) {
    for (const Work& queued : q.queue)
      if (queued.item == item)
        BugCheck(kWorkerInvalid, call, "queuing a work item that is already queued", reinterpret_cast<uintptr_t>(item));
  }
  q.queue.push_back(Work{item, owner, std::move(run)});
  if (!q.workersStarted) {
    for (int i = 0; i < kWorkerThreads; ++i) std::thread(RunWorker).detach();
    q.workersStarted = true;
  }
  q.work.notify_one();
}

const void* QueuedWorkItemIn(const void* block, size_t bytes) {
  WorkQueue& q = Workers();
  std::lock_guard<std::mutex> guard(q.lock);
  auto begin = static_cast<const char*>(block);
  for (const Work& queued : q.queue) {
    auto at = static_cast<const char*>(queued.item);
    if (queued.item != nullptr && at >= begin && at < begin + bytes) return queued.item;
  }
  return nullptr;
}

const void* QueuedWorkItemOf(const void* owner) {
  WorkQueue& q = Workers();
  std::lock_guard<std::mutex> guard(q.lock);
  for (const Work& queued : q.queue)
    if (queued.item != nullptr && queued.owner == owner) return queued.item;
  return nullptr;
}

}  // namespace platform

EXTERN_C void ExQueueWorkItem(PWORK_QUEUE_ITEM workItem, WORK_QUEUE_TYPE) {
  PWORKER_THREAD_ROUTINE routine = workItem->WorkerRoutine;
  PVOID parameter = workItem->Parameter;
  platform::QueueSystemWork(workItem, platform::CurrentPoolOwner(), [routine, parameter] { routine(parameter); },
                            "ExQueueWorkItem");
}
