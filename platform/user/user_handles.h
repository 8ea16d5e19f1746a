// The application side's handle table: files (filters, pins, clocks), events, device-information sets, registry
// keys and windows, each behind a handle value as an application sees it.
#pragma once

#include <memory>

#include <windows.h>

namespace platform::user {

enum class ObjectKind { kFile, kEvent, kDeviceInfoSet, kRegistryKey, kWindow };

class UserObject {
 public:
  explicit UserObject(ObjectKind kind) : kind_(kind) {}
  virtual ~UserObject() = default;
  ObjectKind Kind() const { return kind_; }

 private:
  ObjectKind kind_;
};

// A new handle to `object` (never NULL nor INVALID_HANDLE_VALUE).
HANDLE InsertHandle(std::shared_ptr<UserObject> object);
// The object of `kind` behind `handle`, or nullptr.
std::shared_ptr<UserObject> ReferenceHandle(const void* handle, ObjectKind kind);
template <class T>
std::shared_ptr<T> Reference(const void* handle, ObjectKind kind) {
  return std::static_pointer_cast<T>(ReferenceHandle(handle, kind));
}
// Takes the handle out of the table and returns its object (nullptr when `handle` was not one of `kind`).
std::shared_ptr<UserObject> RemoveHandle(const void* handle, ObjectKind kind);

}  // namespace platform::user
