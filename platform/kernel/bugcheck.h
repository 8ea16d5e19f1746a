// The checking kernel's stop: a misuse of a kernel interface ends the run with a report, as a bug check would.
#pragma once

#include <cstdint>

namespace platform {

// Codes the checks raise (the values Windows uses for the same faults).
enum BugCheckCode : uint32_t {
  kIrqlNotLessOrEqual = 0x0A,
  kMaximumWaitObjectsExceeded = 0x0C,
  kSpinLockAlreadyOwned = 0x0F,
  kSpinLockNotOwned = 0x10,
  kInvalidProcessAttachAttempt = 0x05,
  kInvalidKernelHandle = 0x93,
  kBadPoolCaller = 0xC2,
  kDriverVerifierDetectedViolation = 0xC4,
  kTimerOrDpcInvalid = 0xC7,
  kIrqlUnexpectedValue = 0xC8,
  kDriverUnloadedWithoutCancellingPendingOperations = 0xCE,
  kWorkerThreadReturnedAtBadIrql = 0xE1,
  kWorkerInvalid = 0xE4,
  kPlatformMisuse = 0xDEADDEAD,
};

// Prints "*** STOP 0x...: <call>: <what>" with the parameters to stderr and the debug log, then aborts.
[[noreturn]] void BugCheck(uint32_t code, const char* call, const char* what, uintptr_t p1 = 0, uintptr_t p2 = 0,
                           uintptr_t p3 = 0, uintptr_t p4 = 0);

}  // namespace platform
