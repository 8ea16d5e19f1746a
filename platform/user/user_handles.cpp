// The application side's handle table.
#include "platform/user/user_handles.h"

#include <map>
#include <mutex>

namespace platform::user {
namespace {

std::mutex g_lock;
uintptr_t g_lastHandle = 0x100;  // handles are multiples of 4, as on Windows
std::map<const void*, std::shared_ptr<UserObject>>& Table() {
  static auto* table = new std::map<const void*, std::shared_ptr<UserObject>>;
  return *table;
}

}  // namespace

HANDLE InsertHandle(std::shared_ptr<UserObject> object) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_lastHandle += 4;
  auto handle = reinterpret_cast<HANDLE>(g_lastHandle);
  Table()[handle] = std::move(object);
  return handle;
}

std::shared_ptr<UserObject> ReferenceHandle(const void* handle, ObjectKind kind) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = Table().find(handle);
  return it != Table().end() && it->second->Kind() == kind ? it->second : nullptr;
}

std::shared_ptr<UserObject> RemoveHandle(const void* handle, ObjectKind kind) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = Table().find(handle);
  if (it == Table().end() || it->second->Kind() != kind) return nullptr;
  std::shared_ptr<UserObject> object = std::move(it->second);
  Table().erase(it);
  return object;
}

}  // namespace platform::user
