// The checks a verifying kernel makes when pool is freed and when a device or the driver goes away.
#include "platform/kernel/pending_checks.h"

#include <string>

#include "platform/kernel/bugcheck.h"
#include "platform/kernel/dpc_queue.h"
#include "platform/kernel/interrupt_lines.h"
#include "platform/kernel/io_space.h"
#include "platform/kernel/timer_table.h"
#include "platform/kernel/work_queue.h"

namespace platform {

void CheckNoActiveObjectsIn(const void* block, size_t bytes, const char* call) {
  auto at = reinterpret_cast<uintptr_t>(block);
  if (const void* dpc = QueuedDpcIn(block, bytes))
    BugCheck(kTimerOrDpcInvalid, call, "freeing memory that holds a queued DPC", at, reinterpret_cast<uintptr_t>(dpc));
  if (const void* timer = ArmedTimerIn(block, bytes))
    BugCheck(kTimerOrDpcInvalid, call, "freeing memory that holds a timer that is set", at,
             reinterpret_cast<uintptr_t>(timer));
  if (const void* item = QueuedWorkItemIn(block, bytes))
    BugCheck(kWorkerInvalid, call, "freeing memory that holds a queued work item", at,
             reinterpret_cast<uintptr_t>(item));
}

void CheckNothingPendingFor(const void* owner, const char* when) {
  struct Pending {
    const void* object;
    uint32_t code;
    const char* what;
  };
  const Pending found[] = {
      {QueuedDpcOf(owner), kTimerOrDpcInvalid, "a DPC of the device is still queued"},
      {ArmedTimerOf(owner), kTimerOrDpcInvalid, "a timer of the device is still set"},
      {QueuedWorkItemOf(owner), kWorkerInvalid, "a work item of the device is still queued"},
      {ConnectedInterruptOf(owner), kDriverVerifierDetectedViolation, "an interrupt of the device is still connected"},
      {IoSpaceMappedFor(owner), kDriverVerifierDetectedViolation, "the device's registers are still mapped"},
  };
  for (const Pending& pending : found) {
    if (pending.object == nullptr) continue;
    std::string what = std::string(pending.what) + " after " + when;
    BugCheck(pending.code, "PnP", what.c_str(), reinterpret_cast<uintptr_t>(pending.object));
  }
}

}  // namespace platform
