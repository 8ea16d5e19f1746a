// Zw: waiting on and closing kernel handles.
#include "nt/zw.h"

#include "platform/kernel/bugcheck.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/dispatcher.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/irql.h"

EXTERN_C NTSTATUS ZwWaitForSingleObject(HANDLE handle, BOOLEAN, PLARGE_INTEGER timeout) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "ZwWaitForSingleObject");
  std::shared_ptr<platform::HandleObject> object = platform::ReferenceHandle(handle);
  if (object == nullptr) return STATUS_INVALID_HANDLE;
  if (!object->Waitable()) return STATUS_OBJECT_TYPE_MISMATCH;
  int64_t deadline = timeout == nullptr ? platform::kNoDeadline : platform::DeadlineOfDueTime(timeout->QuadPart);
  std::unique_lock<std::mutex> held(platform::DispatcherLock());
  while (!object->SignalledLocked()) {
    if (!platform::WaitForDispatcher(held, deadline) && !object->SignalledLocked()) return STATUS_TIMEOUT;
  }
  return STATUS_WAIT_0;
}

EXTERN_C NTSTATUS ZwClose(HANDLE handle) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "ZwClose");
  if (!platform::CloseHandle(handle))
    platform::BugCheck(platform::kInvalidKernelHandle, "ZwClose", "closing a handle that is not open",
                       reinterpret_cast<uintptr_t>(handle));
  return STATUS_SUCCESS;
}
