// Handles of open filters, pins and clocks: the class driver's file behind each, and whether its I/O completes
// asynchronously (FILE_FLAG_OVERLAPPED, and every pin and clock, as ksuser opens them).
#pragma once

#include "platform/ks/ks_bridge.h"
#include "platform/user/user_handles.h"

namespace platform::user {

class KsFile : public UserObject {
 public:
  KsFile(KsFileId id, bool overlapped) : UserObject(ObjectKind::kFile), id(id), overlapped(overlapped) {}
  const KsFileId id;
  const bool overlapped;
};

// A handle to a class-driver file. The first one also tells the class driver how to look handles up.
HANDLE InsertKsFile(KsFileId id, bool overlapped);

}  // namespace platform::user
