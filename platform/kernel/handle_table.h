// The kernel handle table: handles to the stand-in's objects (system threads, later registry keys), closed by ZwClose.
#pragma once

#include <memory>

#include "nt/ntdef.h"

namespace platform {

class HandleObject {
 public:
  virtual ~HandleObject() = default;
  // Whether ZwWaitForSingleObject can wait on it, and (dispatcher lock held) whether it is signalled now.
  virtual bool Waitable() const { return false; }
  virtual bool SignalledLocked() const { return false; }
};

// A new kernel handle to `object`; the table keeps a reference until the handle is closed.
HANDLE InsertHandle(std::shared_ptr<HandleObject> object);
// The object behind an open handle, or nullptr.
std::shared_ptr<HandleObject> ReferenceHandle(HANDLE handle);
// Closes an open handle; false when it is not one.
bool CloseHandle(HANDLE handle);

}  // namespace platform
