// DbgPrint and KeBugCheckEx.
#include <cstdarg>

#include "nt/dbg.h"
#include "platform/kernel/bugcheck.h"
#include "platform/kernel/debug_log.h"
#include "platform/kernel/ms_format.h"

EXTERN_C ULONG DbgPrint(PCSTR format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = platform::FormatNarrow(format, args);
  va_end(args);
  platform::AppendDebugOutput(text);
  return STATUS_SUCCESS;
}

EXTERN_C void KeBugCheckEx(ULONG code, ULONG_PTR p1, ULONG_PTR p2, ULONG_PTR p3, ULONG_PTR p4) {
  platform::BugCheck(code, "KeBugCheckEx", "the driver stopped the machine", p1, p2, p3, p4);
}
