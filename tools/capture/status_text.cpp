// Naming the statuses the driver's Add and Start return.
#include "tools/capture/status_text.h"

#include <cstdio>

namespace capture_tool {

std::string StatusText(NTSTATUS status) {
  struct Name {
    NTSTATUS status;
    const char* name;
  };
  static const Name names[] = {
      {STATUS_SUCCESS, "STATUS_SUCCESS"},
      {STATUS_NO_SUCH_DEVICE, "STATUS_NO_SUCH_DEVICE"},
      {STATUS_INVALID_DEVICE_STATE, "STATUS_INVALID_DEVICE_STATE"},
      {STATUS_INSUFFICIENT_RESOURCES, "STATUS_INSUFFICIENT_RESOURCES"},
      {STATUS_BUFFER_TOO_SMALL, "STATUS_BUFFER_TOO_SMALL"},
      {STATUS_DEVICE_CONFIGURATION_ERROR, "STATUS_DEVICE_CONFIGURATION_ERROR"},
      {STATUS_DEVICE_NOT_READY, "STATUS_DEVICE_NOT_READY"},
      {STATUS_UNSUCCESSFUL, "STATUS_UNSUCCESSFUL"},
  };
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(status));
  for (const Name& n : names)
    if (n.status == status) return std::string(n.name) + " (" + code + ")";
  return code;
}

std::string RefusalReason(NTSTATUS status, ULONG tableFamily) {
  if (status == STATUS_NO_SUCH_DEVICE && tableFamily == 0) return "no hardware ID names a supported board";
  return "Add failed";
}

}  // namespace capture_tool
