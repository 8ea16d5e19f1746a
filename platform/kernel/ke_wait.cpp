// Ke: events, waits on dispatcher objects with time-outs, and thread delays.
#include <condition_variable>

#include "nt/ke.h"
#include "platform/kernel/bugcheck.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/dispatcher.h"
#include "platform/kernel/irql.h"

namespace platform {
namespace {

std::condition_variable& DispatcherChanged() {
  static auto* changed = new std::condition_variable;  // never destroyed: detached threads may still wait
  return *changed;
}

DISPATCHER_HEADER* EventHeader(PRKEVENT event, const char* call) {
  DISPATCHER_HEADER* header = WaitableHeader(event, call);
  if (header->Type != kNotificationEventObject && header->Type != kSynchronizationEventObject)
    BugCheck(kPlatformMisuse, call, "the object is not an event", reinterpret_cast<uintptr_t>(event), header->Type);
  return header;
}

// Waiting with a time-out of zero only tests the objects and is allowed up to DISPATCH_LEVEL.
void RequireWaitIrql(PLARGE_INTEGER timeout, const char* call) {
  RequireIrqlAtMost(timeout != nullptr && timeout->QuadPart == 0 ? DISPATCH_LEVEL : APC_LEVEL, call);
}

int64_t DeadlineOfTimeout(PLARGE_INTEGER timeout) {
  return timeout == nullptr ? kNoDeadline : DeadlineOfDueTime(timeout->QuadPart);
}

}  // namespace

std::mutex& DispatcherLock() {
  static auto* lock = new std::mutex;  // never destroyed: detached threads may still signal
  return *lock;
}

void WakeDispatcherWaiters() { DispatcherChanged().notify_all(); }

bool WaitForDispatcher(std::unique_lock<std::mutex>& held, int64_t deadline) {
  return WaitUntil100ns(DispatcherChanged(), held, deadline);
}

DISPATCHER_HEADER* WaitableHeader(PVOID object, const char* call) {
  if (object == nullptr) BugCheck(kPlatformMisuse, call, "waiting on a NULL object");
  auto* header = static_cast<DISPATCHER_HEADER*>(object);
  switch (header->Type) {
    case kNotificationEventObject:
    case kSynchronizationEventObject:
    case kNotificationTimerObject:
    case kSynchronizationTimerObject:
      return header;
    default:
      BugCheck(kPlatformMisuse, call, "the object is not an initialised event or timer",
               reinterpret_cast<uintptr_t>(object), header->Type);
  }
}

bool IsSignalled(const DISPATCHER_HEADER* header) { return header->SignalState > 0; }

void Satisfy(DISPATCHER_HEADER* header) {
  if (header->Type == kSynchronizationEventObject || header->Type == kSynchronizationTimerObject)
    header->SignalState = 0;
}

}  // namespace platform

using platform::DispatcherLock;

EXTERN_C void KeInitializeEvent(PRKEVENT event, EVENT_TYPE type, BOOLEAN state) {
  std::lock_guard<std::mutex> guard(DispatcherLock());
  event->Header.Type = type == SynchronizationEvent ? platform::kSynchronizationEventObject
                                                    : platform::kNotificationEventObject;
  event->Header.SignalState = state ? 1 : 0;
}

EXTERN_C LONG KeSetEvent(PRKEVENT event, KPRIORITY, BOOLEAN) {
  platform::RequireIrqlAtMost(DISPATCH_LEVEL, "KeSetEvent");
  std::lock_guard<std::mutex> guard(DispatcherLock());
  DISPATCHER_HEADER* header = platform::EventHeader(event, "KeSetEvent");
  LONG previous = header->SignalState;
  header->SignalState = 1;
  platform::WakeDispatcherWaiters();
  return previous;
}

EXTERN_C LONG KeResetEvent(PRKEVENT event) {
  platform::RequireIrqlAtMost(DISPATCH_LEVEL, "KeResetEvent");
  std::lock_guard<std::mutex> guard(DispatcherLock());
  DISPATCHER_HEADER* header = platform::EventHeader(event, "KeResetEvent");
  LONG previous = header->SignalState;
  header->SignalState = 0;
  return previous;
}

EXTERN_C void KeClearEvent(PRKEVENT event) {
  platform::RequireIrqlAtMost(DISPATCH_LEVEL, "KeClearEvent");
  std::lock_guard<std::mutex> guard(DispatcherLock());
  platform::EventHeader(event, "KeClearEvent")->SignalState = 0;
}

EXTERN_C LONG KeReadStateEvent(PRKEVENT event) {
  std::lock_guard<std::mutex> guard(DispatcherLock());
  return platform::EventHeader(event, "KeReadStateEvent")->SignalState;
}

EXTERN_C NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON, KPROCESSOR_MODE, BOOLEAN,
                                        PLARGE_INTEGER timeout) {
  platform::RequireWaitIrql(timeout, "KeWaitForSingleObject");
  int64_t deadline = platform::DeadlineOfTimeout(timeout);
  std::unique_lock<std::mutex> held(DispatcherLock());
  DISPATCHER_HEADER* header = platform::WaitableHeader(object, "KeWaitForSingleObject");
  while (!platform::IsSignalled(header)) {
    if (!platform::WaitForDispatcher(held, deadline) && !platform::IsSignalled(header)) return STATUS_TIMEOUT;
  }
  platform::Satisfy(header);
  return STATUS_WAIT_0;
}

EXTERN_C NTSTATUS KeWaitForMultipleObjects(ULONG count, PVOID object[], WAIT_TYPE waitType, KWAIT_REASON,
                                           KPROCESSOR_MODE, BOOLEAN, PLARGE_INTEGER timeout,
                                           PKWAIT_BLOCK waitBlockArray) {
  platform::RequireWaitIrql(timeout, "KeWaitForMultipleObjects");
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || (count > THREAD_WAIT_OBJECTS && waitBlockArray == nullptr))
    platform::BugCheck(platform::kMaximumWaitObjectsExceeded, "KeWaitForMultipleObjects",
                       "more objects than the wait blocks allow", count);
  int64_t deadline = platform::DeadlineOfTimeout(timeout);
  std::unique_lock<std::mutex> held(DispatcherLock());
  DISPATCHER_HEADER* headers[MAXIMUM_WAIT_OBJECTS];
  for (ULONG i = 0; i < count; ++i) headers[i] = platform::WaitableHeader(object[i], "KeWaitForMultipleObjects");
  // Completes the wait when it can be satisfied now, consuming the signals it takes.
  auto complete = [&](NTSTATUS* status) {
    if (waitType == WaitAny) {
      for (ULONG i = 0; i < count; ++i) {
        if (!platform::IsSignalled(headers[i])) continue;
        platform::Satisfy(headers[i]);
        *status = STATUS_WAIT_0 + static_cast<NTSTATUS>(i);
        return true;
      }
      return false;
    }
    for (ULONG i = 0; i < count; ++i)
      if (!platform::IsSignalled(headers[i])) return false;
    for (ULONG i = 0; i < count; ++i) platform::Satisfy(headers[i]);
    *status = STATUS_WAIT_0;
    return true;
  };
  NTSTATUS status = STATUS_WAIT_0;
  while (!complete(&status)) {
    if (!platform::WaitForDispatcher(held, deadline) && !complete(&status)) return STATUS_TIMEOUT;
  }
  return status;
}

EXTERN_C NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE, BOOLEAN, PLARGE_INTEGER interval) {
  platform::RequireIrqlAtMost(APC_LEVEL, "KeDelayExecutionThread");
  if (interval == nullptr) platform::BugCheck(platform::kPlatformMisuse, "KeDelayExecutionThread", "no interval");
  platform::SleepUntil100ns(platform::DeadlineOfDueTime(interval->QuadPart));
  return STATUS_SUCCESS;
}
