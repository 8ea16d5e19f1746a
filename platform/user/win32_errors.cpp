// Last error, NTSTATUS to Win32 error mapping, and UTF-16 conversion for the application side.
#include "platform/user/win32_errors.h"

#include <cwchar>

namespace platform::user {
namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

struct Mapping {
  uint32_t status;
  DWORD error;
};

// The status codes the machine returns to applications and the errors Windows turns them into.
constexpr Mapping kMappings[] = {
    {0x00000000, ERROR_SUCCESS},
    {0x00000103, ERROR_IO_PENDING},                // STATUS_PENDING
    {0x80000005, ERROR_MORE_DATA},                 // STATUS_BUFFER_OVERFLOW
    {0x80000011, ERROR_BUSY},                      // STATUS_DEVICE_BUSY
    {0xC0000001, ERROR_GEN_FAILURE},               // STATUS_UNSUCCESSFUL
    {0xC0000002, ERROR_INVALID_FUNCTION},          // STATUS_NOT_IMPLEMENTED
    {0xC0000008, ERROR_INVALID_HANDLE},            // STATUS_INVALID_HANDLE
    {0xC000000D, ERROR_INVALID_PARAMETER},         // STATUS_INVALID_PARAMETER
    {0xC000000E, ERROR_FILE_NOT_FOUND},            // STATUS_NO_SUCH_DEVICE
    {0xC0000010, ERROR_INVALID_FUNCTION},          // STATUS_INVALID_DEVICE_REQUEST
    {0xC0000017, ERROR_NOT_ENOUGH_MEMORY},         // STATUS_NO_MEMORY
    {0xC0000022, ERROR_ACCESS_DENIED},             // STATUS_ACCESS_DENIED
    {0xC0000023, ERROR_INSUFFICIENT_BUFFER},       // STATUS_BUFFER_TOO_SMALL
    {0xC0000034, ERROR_FILE_NOT_FOUND},            // STATUS_OBJECT_NAME_NOT_FOUND
    {0xC0000035, ERROR_ALREADY_EXISTS},            // STATUS_OBJECT_NAME_COLLISION
    {0xC000009A, ERROR_NO_SYSTEM_RESOURCES},       // STATUS_INSUFFICIENT_RESOURCES
    {0xC000009D, ERROR_NOT_READY},                 // STATUS_DEVICE_NOT_CONNECTED
    {0xC00000A3, ERROR_NOT_READY},                 // STATUS_DEVICE_NOT_READY
    {0xC00000BB, ERROR_NOT_SUPPORTED},             // STATUS_NOT_SUPPORTED
    {0xC0000120, ERROR_OPERATION_ABORTED},         // STATUS_CANCELLED
    {0xC0000184, ERROR_BAD_COMMAND},               // STATUS_INVALID_DEVICE_STATE
    {0xC0000206, ERROR_INVALID_USER_BUFFER},       // STATUS_INVALID_BUFFER_SIZE
    {0xC0000225, ERROR_NOT_FOUND},                 // STATUS_NOT_FOUND
    {0xC0000230, ERROR_SET_NOT_FOUND},             // STATUS_PROPSET_NOT_FOUND
    {0xC0000272, ERROR_NO_MATCH},                  // STATUS_NO_MATCH
    {0xC00002B6, ERROR_DEVICE_REMOVED},            // STATUS_DEVICE_REMOVED
};

}  // namespace

DWORD Win32ErrorOf(int32_t status) {
  for (const Mapping& mapping : kMappings)
    if (mapping.status == static_cast<uint32_t>(status)) return mapping.error;
  return ERROR_MR_MID_NOT_FOUND;
}

bool Succeeded(int32_t status) {
  SetLastError(Win32ErrorOf(status));
  return status >= 0;
}

std::u16string ToUtf16(const wchar_t* text, size_t length) {
  std::u16string out;
  for (size_t i = 0; i < length; ++i) {
    auto c = static_cast<uint32_t>(text[i]);
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
  }
  return out;
}

std::u16string ToUtf16(const wchar_t* text) {
  return text != nullptr ? ToUtf16(text, std::wcslen(text)) : std::u16string();
}

std::wstring FromUtf16(const std::u16string& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    out += static_cast<wchar_t>(c);
  }
  return out;
}

}  // namespace platform::user

EXTERN_C DWORD WINAPI GetLastError(void) { return platform::user::t_lastError; }
EXTERN_C void WINAPI SetLastError(DWORD errorCode) { platform::user::t_lastError = errorCode; }
