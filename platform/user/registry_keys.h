// Handles of open device registry keys (HKEY) on the application side.
#pragma once

#include "platform/kernel/registry_bridge.h"
#include "platform/user/user_handles.h"

namespace platform::user {

class RegistryKey : public UserObject {
 public:
  explicit RegistryKey(RegistryKeyId key) : UserObject(ObjectKind::kRegistryKey), key(key) {}
  const RegistryKeyId key;
};

}  // namespace platform::user
