// Spin-lock words as the kernel's lock routines take and release them, for the stand-in's own lock holders.
#pragma once

#include "nt/ke.h"

namespace platform {

// Takes `lock` for the calling thread (no IRQL change); taking a lock the thread already holds is a bug check.
void AcquireSpinLockWord(PKSPIN_LOCK lock, const char* call);
// Releases `lock`; releasing a lock the thread does not hold is a bug check.
void ReleaseSpinLockWord(PKSPIN_LOCK lock, const char* call);

}  // namespace platform
