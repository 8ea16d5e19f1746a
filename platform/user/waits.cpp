// Events, WaitForSingleObject and WaitForMultipleObjects, and overlapped completion.
#include "platform/user/waits.h"

#include <vector>

#include "platform/kernel/clock.h"
#include "platform/user/user_handles.h"
#include "platform/user/win32_errors.h"

namespace platform::user {
namespace {

class Event : public UserObject {
 public:
  Event(bool manualReset, bool signalled) : UserObject(ObjectKind::kEvent), manualReset(manualReset), signalled(signalled) {}
  bool manualReset;
  bool signalled;  // wait lock held
};

std::shared_ptr<Event> EventOf(HANDLE handle) { return Reference<Event>(handle, ObjectKind::kEvent); }

int64_t DeadlineOf(DWORD milliseconds) {
  return milliseconds == INFINITE ? kNoDeadline : Now100ns() + static_cast<int64_t>(milliseconds) * 10000;
}

}  // namespace

std::mutex& WaitLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::condition_variable& WaitChanged() {
  static auto* changed = new std::condition_variable;
  return *changed;
}

bool SignalEventLocked(HANDLE handle) {
  std::shared_ptr<Event> event = EventOf(handle);
  if (event == nullptr) return false;
  event->signalled = true;
  WaitChanged().notify_all();
  return true;
}

bool ResetEventLocked(HANDLE handle) {
  std::shared_ptr<Event> event = EventOf(handle);
  if (event == nullptr) return false;
  event->signalled = false;
  return true;
}

void CompleteOverlapped(OVERLAPPED* overlapped, int32_t status, uint64_t information) {
  std::lock_guard<std::mutex> guard(WaitLock());
  overlapped->InternalHigh = information;
  overlapped->Internal = static_cast<ULONG_PTR>(static_cast<uint32_t>(status));
  if (overlapped->hEvent != nullptr) SignalEventLocked(overlapped->hEvent);
  WaitChanged().notify_all();
}

}  // namespace platform::user

using platform::user::Event;

EXTERN_C HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  if (name != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);  // named events are not provided
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return platform::user::InsertHandle(std::make_shared<Event>(manualReset != FALSE, initialState != FALSE));
}

EXTERN_C BOOL WINAPI SetEvent(HANDLE event) {
  std::lock_guard<std::mutex> guard(platform::user::WaitLock());
  if (platform::user::SignalEventLocked(event)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

EXTERN_C BOOL WINAPI ResetEvent(HANDLE event) {
  std::lock_guard<std::mutex> guard(platform::user::WaitLock());
  if (platform::user::ResetEventLocked(event)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

EXTERN_C DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, TRUE, milliseconds);
}

// Waits on events only. An auto-reset event is reset by the wait it satisfies.
EXTERN_C DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<Event>> events;
  for (DWORD i = 0; i < count; ++i) {
    events.push_back(platform::user::EventOf(handles[i]));
    if (events.back() == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  const int64_t deadline = platform::user::DeadlineOf(milliseconds);
  std::unique_lock<std::mutex> held(platform::user::WaitLock());
  // The objects are looked at once more after the deadline passed: one may have been set just then.
  for (bool timedOut = false;; timedOut = !platform::WaitUntil100ns(platform::user::WaitChanged(), held, deadline)) {
    if (waitAll) {
      bool all = true;
      for (auto& event : events) all = all && event->signalled;
      if (all) {
        for (auto& event : events)
          if (!event->manualReset) event->signalled = false;
        return WAIT_OBJECT_0;
      }
    } else {
      for (DWORD i = 0; i < count; ++i) {
        if (!events[i]->signalled) continue;
        if (!events[i]->manualReset) events[i]->signalled = false;
        return WAIT_OBJECT_0 + i;
      }
    }
    if (timedOut) return WAIT_TIMEOUT;
  }
}
