// The dispatcher lock, under which every signal state (events, timers, threads, rundown) changes and is waited on.
#pragma once

#include <cstdint>
#include <mutex>

#include "nt/ke.h"

namespace platform {

std::mutex& DispatcherLock();
// Wakes every waiter to re-check its condition; call with the dispatcher lock held after a signal state changed.
void WakeDispatcherWaiters();
// Waits, with the dispatcher lock held by `held`, until woken or until Now100ns() >= deadline (kNoDeadline: for
// ever). Returns false once the deadline has passed.
bool WaitForDispatcher(std::unique_lock<std::mutex>& held, int64_t deadline);

// DISPATCHER_HEADER::Type of the waitable objects the stand-in knows (the kernel's own object type numbers).
enum DispatcherType : UCHAR {
  kNotificationEventObject = 0,
  kSynchronizationEventObject = 1,
  kNotificationTimerObject = 8,
  kSynchronizationTimerObject = 9,
};

// The header of a waitable object; anything else (an uninitialised event, say) is a bug check. Dispatcher lock held.
DISPATCHER_HEADER* WaitableHeader(PVOID object, const char* call);
// True when a wait on the object would be satisfied now; Satisfy then consumes a synchronization object's signal.
bool IsSignalled(const DISPATCHER_HEADER* header);
void Satisfy(DISPATCHER_HEADER* header);

}  // namespace platform
