// Plugging boards into the machine and describing what the driver made of each.
#pragma once

#include <ntddk.h>

#include <string>

namespace capture_tool {

// "STATUS_NO_SUCH_DEVICE (0xC000000E)".
std::string StatusText(NTSTATUS status);
// Why Add refused a board, in words.
std::string RefusalReason(NTSTATUS status, ULONG tableFamily);

// Plugs every row of the hardware-ID table and one unsupported board; prints one line per board. Returns the
// number of boards whose outcome differs from what the tables promise (0 when all is well).
int ReportBindings(bool showDriverLog);

}  // namespace capture_tool
