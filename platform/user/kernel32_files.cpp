// kernel32's file calls over the class driver: CreateFileW on device-interface paths, DeviceIoControl with
// synchronous or overlapped completion, GetOverlappedResult, CancelIo and CloseHandle.
#include <memory>
#include <mutex>

#include "platform/user/ks_files.h"
#include "platform/user/waits.h"
#include "platform/user/win32_errors.h"

namespace platform::user {
namespace {

void* KsFileOfHandle(const void* handle) {
  std::shared_ptr<KsFile> file = Reference<KsFile>(handle, ObjectKind::kFile);
  return file != nullptr ? file->id : nullptr;
}

// The end of a request made on a handle without overlapped I/O, which the calling thread waits for.
struct SynchronousResult {
  bool done = false;
  int32_t status = 0;
  uint64_t information = 0;
};

}  // namespace

KsFile::~KsFile() { CloseKsFile(id); }

HANDLE InsertKsFile(KsFileId id, bool overlapped) {
  static std::once_flag installed;
  std::call_once(installed, [] { SetApplicationHandleResolver(KsFileOfHandle); });
  return InsertHandle(std::make_shared<KsFile>(id, overlapped));
}

}  // namespace platform::user

using platform::user::KsFile;
using platform::user::ObjectKind;

EXTERN_C HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                                   LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                                   DWORD flagsAndAttributes, HANDLE templateFile) {
  if (fileName == nullptr || creationDisposition != OPEN_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);  // only existing device objects can be opened
    return INVALID_HANDLE_VALUE;
  }
  platform::KsFileId file = nullptr;
  if (!platform::user::Succeeded(platform::OpenKsFilter(platform::user::ToUtf16(fileName), &file)))
    return INVALID_HANDLE_VALUE;
  return platform::user::InsertKsFile(file, (flagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0);
}

EXTERN_C BOOL WINAPI CloseHandle(HANDLE object) {
  if (std::shared_ptr<KsFile> file =
          std::static_pointer_cast<KsFile>(platform::user::RemoveHandle(object, ObjectKind::kFile))) {
    // The handle's cleanup: the file's queued reads come back cancelled, so that a thread waiting for one returns
    // and lets the file close.
    platform::CancelKsIo(file->id);
    return TRUE;
  }
  if (platform::user::RemoveHandle(object, ObjectKind::kEvent) != nullptr) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

EXTERN_C BOOL WINAPI DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize,
                                     LPVOID outBuffer, DWORD outBufferSize, LPDWORD bytesReturned,
                                     LPOVERLAPPED overlapped) {
  std::shared_ptr<KsFile> file = platform::user::Reference<KsFile>(device, ObjectKind::kFile);
  if (file == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (overlapped == nullptr && bytesReturned == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool asynchronous = overlapped != nullptr && file->overlapped;
  if (overlapped != nullptr) {
    std::lock_guard<std::mutex> guard(platform::user::WaitLock());
    overlapped->Internal = platform::user::kStatusPending;
    overlapped->InternalHigh = 0;
    if (overlapped->hEvent != nullptr) platform::user::ResetEventLocked(overlapped->hEvent);
  }
  auto result = std::make_shared<platform::user::SynchronousResult>();
  platform::KsCompletion completion;
  if (asynchronous) {
    completion = [overlapped](int32_t status, uint64_t information) {
      platform::user::CompleteOverlapped(overlapped, status, information);
    };
  } else {
    completion = [result](int32_t status, uint64_t information) {
      std::lock_guard<std::mutex> guard(platform::user::WaitLock());
      *result = platform::user::SynchronousResult{true, status, information};
      platform::user::WaitChanged().notify_all();
    };
  }
  uint64_t information = 0;
  int32_t status = platform::KsDeviceControl(file->id, ioControlCode, inBuffer, inBufferSize, outBuffer,
                                             outBufferSize, &information, completion);
  if (status == platform::user::kStatusPending) {
    if (asynchronous) {
      SetLastError(ERROR_IO_PENDING);
      return FALSE;
    }
    std::unique_lock<std::mutex> held(platform::user::WaitLock());
    platform::user::WaitChanged().wait(held, [&] { return result->done; });
    status = result->status;
    information = result->information;
  }
  if (overlapped != nullptr) platform::user::CompleteOverlapped(overlapped, status, information);
  if (bytesReturned != nullptr) *bytesReturned = static_cast<DWORD>(information);
  return platform::user::Succeeded(status) ? TRUE : FALSE;
}

EXTERN_C BOOL WINAPI GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD numberOfBytesTransferred,
                                         BOOL wait) {
  std::unique_lock<std::mutex> held(platform::user::WaitLock());
  while (overlapped->Internal == static_cast<ULONG_PTR>(platform::user::kStatusPending)) {
    if (!wait) {
      SetLastError(ERROR_IO_INCOMPLETE);
      return FALSE;
    }
    platform::user::WaitChanged().wait(held);
  }
  const auto status = static_cast<int32_t>(static_cast<uint32_t>(overlapped->Internal));
  if (numberOfBytesTransferred != nullptr) *numberOfBytesTransferred = static_cast<DWORD>(overlapped->InternalHigh);
  return platform::user::Succeeded(status) ? TRUE : FALSE;
}

EXTERN_C BOOL WINAPI CancelIo(HANDLE handle) {
  std::shared_ptr<KsFile> file = platform::user::Reference<KsFile>(handle, ObjectKind::kFile);
  if (file == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  platform::CancelKsIo(file->id);
  return TRUE;
}
