// The calling thread's last error, the Win32 errors of the machine's NTSTATUS results, and UTF-16 conversion.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

namespace platform::user {

// What Windows reports for the NTSTATUS values the stand-in returns (ERROR_MR_MID_NOT_FOUND for others).
DWORD Win32ErrorOf(int32_t status);
// Sets the last error from `status` and returns whether it is a success (warnings and errors are not).
bool Succeeded(int32_t status);

constexpr int32_t kStatusPending = 0x00000103;

std::u16string ToUtf16(const wchar_t* text);
std::u16string ToUtf16(const wchar_t* text, size_t length);
std::wstring FromUtf16(const std::u16string& text);

}  // namespace platform::user
