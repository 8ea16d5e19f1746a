// The kernel handle table.
#include "platform/kernel/handle_table.h"

#include <map>
#include <mutex>

namespace platform {
namespace {

// Kernel handles have the top bit set and are multiples of 4, as on Windows.
constexpr uintptr_t kKernelHandleBase = 0xFFFFFFFF80000000ull;

std::mutex g_lock;
uintptr_t g_lastHandle = kKernelHandleBase;
std::map<HANDLE, std::shared_ptr<HandleObject>>& Handles() {
  static auto* handles = new std::map<HANDLE, std::shared_ptr<HandleObject>>;
  return *handles;
}

}  // namespace

HANDLE InsertHandle(std::shared_ptr<HandleObject> object) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_lastHandle += 4;
  auto handle = reinterpret_cast<HANDLE>(g_lastHandle);
  Handles()[handle] = std::move(object);
  return handle;
}

std::shared_ptr<HandleObject> ReferenceHandle(HANDLE handle) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = Handles().find(handle);
  return it == Handles().end() ? nullptr : it->second;
}

bool CloseHandle(HANDLE handle) {
  std::shared_ptr<HandleObject> closing;  // released after the lock, in case the object's teardown needs it
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = Handles().find(handle);
  if (it == Handles().end()) return false;
  closing = std::move(it->second);
  Handles().erase(it);
  return true;
}

}  // namespace platform
