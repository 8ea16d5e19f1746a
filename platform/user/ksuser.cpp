// ksuser's pin and clock creation on an open filter.
#include <windows.h>
#include <ks.h>

#include "platform/user/ks_files.h"
#include "platform/user/win32_errors.h"

EXTERN_C DWORD WINAPI KsCreatePin(HANDLE filterHandle, PKSPIN_CONNECT connect, ACCESS_MASK desiredAccess,
                                  PHANDLE connectionHandle) {
  auto filter = platform::user::Reference<platform::user::KsFile>(filterHandle, platform::user::ObjectKind::kFile);
  if (filter == nullptr) return ERROR_INVALID_HANDLE;
  if (connect == nullptr || connectionHandle == nullptr) return ERROR_INVALID_PARAMETER;
  // The data format follows the connection request directly.
  const auto* format = reinterpret_cast<const KSDATAFORMAT*>(connect + 1);
  const uint32_t bytes = static_cast<uint32_t>(sizeof(KSPIN_CONNECT)) + format->FormatSize;
  platform::KsFileId pin = nullptr;
  int32_t status = platform::CreateKsPin(filter->id, connect, bytes, &pin);
  if (status < 0) return platform::user::Win32ErrorOf(status);
  *connectionHandle = platform::user::InsertKsFile(pin, true);
  return ERROR_SUCCESS;
}

EXTERN_C DWORD WINAPI KsCreateClock(HANDLE connectionHandle, PKSCLOCK_CREATE clockCreate, PHANDLE clockHandle) {
  auto parent = platform::user::Reference<platform::user::KsFile>(connectionHandle, platform::user::ObjectKind::kFile);
  if (parent == nullptr) return ERROR_INVALID_HANDLE;
  if (clockCreate == nullptr || clockHandle == nullptr || clockCreate->CreateFlags != 0) return ERROR_INVALID_PARAMETER;
  platform::KsFileId clock = nullptr;
  int32_t status = platform::CreateKsClock(parent->id, &clock);
  if (status < 0) return platform::user::Win32ErrorOf(status);
  *clockHandle = platform::user::InsertKsFile(clock, true);
  return ERROR_SUCCESS;
}
