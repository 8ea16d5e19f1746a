// Handles of open filters, pins and clocks: the class driver's file behind each, and whether its I/O completes
// asynchronously (FILE_FLAG_OVERLAPPED, and every pin and clock, as ksuser opens them).
#pragma once

#include "platform/ks/ks_bridge.h"
#include "platform/user/user_handles.h"

namespace platform::user {

// The class driver's file closes with the last reference to its KsFile: the handle's, or that of a call still in
// flight on another thread when the handle was closed (as Windows sends IRP_MJ_CLOSE only once the file object's
// last reference is gone).
class KsFile : public UserObject {
 public:
  KsFile(KsFileId id, bool overlapped) : UserObject(ObjectKind::kFile), id(id), overlapped(overlapped) {}
  ~KsFile() override;
  KsFile(const KsFile&) = delete;
  KsFile& operator=(const KsFile&) = delete;
  const KsFileId id;
  const bool overlapped;
};

// A handle to a class-driver file. The first one also tells the class driver how to look handles up.
HANDLE InsertKsFile(KsFileId id, bool overlapped);

}  // namespace platform::user
