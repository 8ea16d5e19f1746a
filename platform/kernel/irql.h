// IRQL rules the stand-in enforces on callers of kernel interfaces.
#pragma once

#include "nt/ke.h"

namespace platform {

// Bug-checks when the calling thread runs above `highest`.
void RequireIrqlAtMost(KIRQL highest, const char* call);
// Sets the calling thread's IRQL: used where the stand-in itself enters a context (interrupt, DPC, worker).
void SetThreadIrql(KIRQL irql);

}  // namespace platform
