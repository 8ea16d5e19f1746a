// The checking kernel's stop report.
#include "platform/kernel/bugcheck.h"

#include <cstdio>
#include <cstdlib>

#include "platform/kernel/debug_log.h"

namespace platform {

void BugCheck(uint32_t code, const char* call, const char* what, uintptr_t p1, uintptr_t p2, uintptr_t p3,
              uintptr_t p4) {
  char report[512];
  std::snprintf(report, sizeof report, "*** STOP 0x%08X (0x%zX, 0x%zX, 0x%zX, 0x%zX) in %s: %s\n", code,
                static_cast<size_t>(p1), static_cast<size_t>(p2), static_cast<size_t>(p3), static_cast<size_t>(p4),
                call, what);
  AppendDebugOutput(report);
  std::fputs(report, stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform
