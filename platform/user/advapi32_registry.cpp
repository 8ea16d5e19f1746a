// advapi32's registry values over the machine's device keys. String values are stored as UTF-16, as on Windows;
// the application's wchar_t strings are converted on the way in and out. Sizes reported for string values count
// their UTF-16 bytes, as Windows reports them; the data itself arrives in the application's wchar_t, so with a 4-byte
// wchar_t a buffer needs room for (reported bytes / 2) characters, and one that holds only the reported bytes gets
// ERROR_MORE_DATA.
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/user/registry_keys.h"
#include "platform/user/win32_errors.h"

namespace platform::user {
namespace {

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

std::shared_ptr<RegistryKey> KeyOf(HKEY key) { return Reference<RegistryKey>(key, ObjectKind::kRegistryKey); }

std::vector<uint8_t> StoredBytes(DWORD type, const BYTE* data, DWORD bytes) {
  if (!IsStringType(type)) return std::vector<uint8_t>(data, data + bytes);
  std::u16string text = ToUtf16(reinterpret_cast<const wchar_t*>(data), bytes / sizeof(wchar_t));
  const auto* raw = reinterpret_cast<const uint8_t*>(text.data());
  return std::vector<uint8_t>(raw, raw + text.size() * sizeof(char16_t));
}

std::vector<uint8_t> ApplicationBytes(DWORD type, const std::vector<uint8_t>& stored) {
  if (!IsStringType(type)) return stored;
  std::u16string text(stored.size() / sizeof(char16_t), u'\0');
  std::memcpy(text.data(), stored.data(), text.size() * sizeof(char16_t));
  std::wstring wide = FromUtf16(text);
  const auto* raw = reinterpret_cast<const uint8_t*>(wide.data());
  return std::vector<uint8_t>(raw, raw + wide.size() * sizeof(wchar_t));
}

}  // namespace
}  // namespace platform::user

EXTERN_C LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                         LPDWORD dataBytes) {
  std::shared_ptr<platform::user::RegistryKey> open = platform::user::KeyOf(key);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  if (reserved != nullptr || (data != nullptr && dataBytes == nullptr)) return ERROR_INVALID_PARAMETER;
  uint32_t storedType = REG_NONE;
  std::vector<uint8_t> stored;
  int32_t status = platform::QueryDeviceRegistryValue(open->key, platform::user::ToUtf16(valueName), &storedType, &stored);
  if (status < 0) return static_cast<LSTATUS>(platform::user::Win32ErrorOf(status));
  const std::vector<uint8_t> value = platform::user::ApplicationBytes(storedType, stored);
  if (type != nullptr) *type = storedType;
  // Windows' count: the stored bytes, UTF-16 for strings (with their terminating null when it was stored).
  const auto reported = static_cast<DWORD>(stored.size());
  if (data == nullptr) {
    if (dataBytes != nullptr) *dataBytes = reported;
    return ERROR_SUCCESS;
  }
  // The caller's buffer must hold the data as it is delivered, never more than it has room for.
  if (*dataBytes < value.size()) {
    *dataBytes = reported;
    return ERROR_MORE_DATA;
  }
  if (!value.empty()) std::memcpy(data, value.data(), value.size());
  *dataBytes = reported;
  return ERROR_SUCCESS;
}

EXTERN_C LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                                       DWORD dataBytes) {
  std::shared_ptr<platform::user::RegistryKey> open = platform::user::KeyOf(key);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  if (reserved != 0 || (data == nullptr && dataBytes != 0)) return ERROR_INVALID_PARAMETER;
  int32_t status = platform::SetDeviceRegistryValueOf(open->key, platform::user::ToUtf16(valueName), type,
                                                      platform::user::StoredBytes(type, data, dataBytes));
  return static_cast<LSTATUS>(platform::user::Win32ErrorOf(status));
}

EXTERN_C LSTATUS WINAPI RegCloseKey(HKEY key) {
  auto open = std::static_pointer_cast<platform::user::RegistryKey>(
      platform::user::RemoveHandle(key, platform::user::ObjectKind::kRegistryKey));
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  platform::CloseDeviceRegistryKey(open->key);
  return ERROR_SUCCESS;
}
