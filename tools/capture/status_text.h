// NTSTATUS values in words, for the machine side's reports.
#pragma once

#include <ntddk.h>

#include <string>

namespace capture_tool {

// "STATUS_NO_SUCH_DEVICE (0xC000000E)".
std::string StatusText(NTSTATUS status);
// Why Add refused a board, in words.
std::string RefusalReason(NTSTATUS status, ULONG tableFamily);

}  // namespace capture_tool
