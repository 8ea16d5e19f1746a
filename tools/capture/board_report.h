// --list-boards: plugging one board of every hardware ID into the machine and describing what the driver made of
// each. Plain types only: the application side includes it.
#pragma once

namespace capture_tool {

// Plugs every row of the hardware-ID table and one unsupported board; prints one line per board. Returns the
// number of boards whose outcome differs from what the tables promise (0 when all is well).
int ReportBindings(bool showDriverLog);

}  // namespace capture_tool
