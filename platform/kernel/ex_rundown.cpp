// Ex: rundown protection. The count word holds twice the references, plus 1 once a rundown wait has begun.
#include <atomic>

#include "nt/ex.h"
#include "platform/kernel/bugcheck.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/dispatcher.h"
#include "platform/kernel/irql.h"

namespace {

constexpr ULONG_PTR kRundownActive = 1;
constexpr ULONG_PTR kOneReference = 2;

std::atomic_ref<ULONG_PTR> CountOf(PEX_RUNDOWN_REF runRef) { return std::atomic_ref<ULONG_PTR>(runRef->Count); }

}  // namespace

EXTERN_C void ExInitializeRundownProtection(PEX_RUNDOWN_REF runRef) { CountOf(runRef).store(0); }

EXTERN_C void ExReInitializeRundownProtection(PEX_RUNDOWN_REF runRef) {
  ULONG_PTR count = CountOf(runRef).load();
  if (count >= kOneReference)
    platform::BugCheck(platform::kDriverVerifierDetectedViolation, "ExReInitializeRundownProtection",
                       "re-initialising while references are held", reinterpret_cast<uintptr_t>(runRef), count / 2);
  CountOf(runRef).store(0);
}

EXTERN_C BOOLEAN ExAcquireRundownProtection(PEX_RUNDOWN_REF runRef) {
  platform::RequireIrqlAtMost(DISPATCH_LEVEL, "ExAcquireRundownProtection");
  std::atomic_ref<ULONG_PTR> count = CountOf(runRef);
  ULONG_PTR seen = count.load();
  do {
    if (seen & kRundownActive) return FALSE;
  } while (!count.compare_exchange_weak(seen, seen + kOneReference));
  return TRUE;
}

EXTERN_C void ExReleaseRundownProtection(PEX_RUNDOWN_REF runRef) {
  platform::RequireIrqlAtMost(DISPATCH_LEVEL, "ExReleaseRundownProtection");
  std::atomic_ref<ULONG_PTR> count = CountOf(runRef);
  ULONG_PTR seen = count.load();
  do {
    if (seen < kOneReference)
      platform::BugCheck(platform::kDriverVerifierDetectedViolation, "ExReleaseRundownProtection",
                         "releasing a reference that is not held", reinterpret_cast<uintptr_t>(runRef));
  } while (!count.compare_exchange_weak(seen, seen - kOneReference));
  // The last reference of a run-down object wakes the waiter (under the dispatcher lock, so it cannot miss it).
  if (seen - kOneReference == kRundownActive) {
    std::lock_guard<std::mutex> guard(platform::DispatcherLock());
    platform::WakeDispatcherWaiters();
  }
}

EXTERN_C void ExWaitForRundownProtectionRelease(PEX_RUNDOWN_REF runRef) {
  platform::RequireIrqlAtMost(APC_LEVEL, "ExWaitForRundownProtectionRelease");
  std::atomic_ref<ULONG_PTR> count = CountOf(runRef);
  count.fetch_or(kRundownActive);
  std::unique_lock<std::mutex> held(platform::DispatcherLock());
  while (count.load() != kRundownActive) platform::WaitForDispatcher(held, platform::kNoDeadline);
}
