// Events, waits and overlapped completion on the application side: one lock and condition variable for every
// signal state, as the kernel's dispatcher has one lock for its objects.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include <windows.h>

namespace platform::user {

std::mutex& WaitLock();
std::condition_variable& WaitChanged();

// Records the end of an overlapped request (status in Internal, bytes in InternalHigh) and signals its event.
void CompleteOverlapped(OVERLAPPED* overlapped, int32_t status, uint64_t information);
// Signals or resets an event handle; false when it is not one. Wait lock held.
bool SignalEventLocked(HANDLE event);
bool ResetEventLocked(HANDLE event);

}  // namespace platform::user
