// Ps: system threads on host threads.

// PsTerminateSystemThread jumps back to the thread's start (longjmp): driver code has no exceptions to unwind, and the
// jump skips only the driver's frames, as the real call never returns to them.
#include <csetjmp>
#include <memory>
#include <thread>

#include "nt/ps.h"
#include "platform/kernel/bugcheck.h"
#include "platform/kernel/dispatcher.h"
#include "platform/kernel/fault_knobs.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/irql.h"
#include "platform/kernel/pool.h"
#include "platform/kernel/system_threads.h"

namespace platform {
namespace {

// Waitable through its handle: signalled once the routine has ended.
class SystemThread final : public HandleObject {
 public:
  SystemThread(PKSTART_ROUTINE routine, PVOID context, const void* owner)
      : routine(routine), context(context), owner(owner) {}
  bool Waitable() const override { return true; }
  bool SignalledLocked() const override { return finished; }

  const PKSTART_ROUTINE routine;
  const PVOID context;
  const void* const owner;
  bool finished = false;  // dispatcher lock
};

size_t g_running = 0;  // dispatcher lock
uintptr_t g_lastThreadId = 0;
thread_local std::jmp_buf* t_exit = nullptr;  // set while a system thread's routine runs

// Kept apart from ThreadMain so that the jump crosses no frame of the stand-in with a destructor.
void RunRoutine(const SystemThread& thread) {
  std::jmp_buf exit;
  t_exit = &exit;
  if (setjmp(exit) == 0) thread.routine(thread.context);
  t_exit = nullptr;
}

void ThreadMain(std::shared_ptr<SystemThread> thread) {
  SetThreadIrql(PASSIVE_LEVEL);
  {
    PoolOwnerScope charge(thread->owner);
    RunRoutine(*thread);
  }
  if (KeGetCurrentIrql() != PASSIVE_LEVEL)
    BugCheck(kIrqlUnexpectedValue, "system thread", "the thread ended above PASSIVE_LEVEL",
             reinterpret_cast<uintptr_t>(thread->routine), KeGetCurrentIrql());
  std::lock_guard<std::mutex> guard(DispatcherLock());
  thread->finished = true;
  --g_running;
  WakeDispatcherWaiters();
}

}  // namespace

size_t RunningSystemThreads() {
  std::lock_guard<std::mutex> guard(DispatcherLock());
  return g_running;
}

}  // namespace platform

EXTERN_C NTSTATUS PsCreateSystemThread(PHANDLE threadHandle, ULONG, POBJECT_ATTRIBUTES, HANDLE, PCLIENT_ID clientId,
                                       PKSTART_ROUTINE startRoutine, PVOID startContext) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "PsCreateSystemThread");
  if (threadHandle == nullptr || startRoutine == nullptr)
    platform::BugCheck(platform::kPlatformMisuse, "PsCreateSystemThread", "no handle pointer or start routine");
  if (platform::TakeSystemThreadFault()) return STATUS_INSUFFICIENT_RESOURCES;
  auto thread = std::make_shared<platform::SystemThread>(startRoutine, startContext, platform::CurrentPoolOwner());
  {
    std::lock_guard<std::mutex> guard(platform::DispatcherLock());
    ++platform::g_running;
    if (clientId != nullptr) {
      clientId->UniqueProcess = reinterpret_cast<HANDLE>(4);  // the System process
      clientId->UniqueThread = reinterpret_cast<HANDLE>(++platform::g_lastThreadId * 4);
    }
  }
  *threadHandle = platform::InsertHandle(thread);
  std::thread(platform::ThreadMain, std::move(thread)).detach();
  return STATUS_SUCCESS;
}

EXTERN_C NTSTATUS PsTerminateSystemThread(NTSTATUS) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "PsTerminateSystemThread");
  if (platform::t_exit == nullptr)
    platform::BugCheck(platform::kPlatformMisuse, "PsTerminateSystemThread", "the caller is not a system thread");
  std::longjmp(*platform::t_exit, 1);
}
