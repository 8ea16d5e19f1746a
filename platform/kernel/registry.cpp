// Device hardware keys: one value store per device instance, reached by the driver (IoOpenDeviceRegistryKey,
// Zw*ValueKey) and by applications (the registry bridge) alike.
#include "platform/kernel/registry.h"

#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "nt/registry.h"
#include "platform/kernel/bugcheck.h"
#include "platform/kernel/device_interface.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/irql.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/registry_bridge.h"

namespace platform {
namespace {

struct Value {
  std::u16string name;
  uint32_t type;
  std::vector<uint8_t> data;
};

struct DeviceKey {
  std::map<std::u16string, Value> values;  // by case-folded name
  bool writesDenied = false;
};

struct KeyObject {
  uint32_t devInst;
  uint32_t access;
};

struct Registry {
  std::mutex lock;
  std::map<uint32_t, DeviceKey> keys;
  std::set<KeyObject*> open;
  int failOpens = 0;
  NTSTATUS failOpensWith = STATUS_ACCESS_DENIED;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: keys may be closed during process exit
  return *registry;
}

std::u16string Folded(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

std::u16string NameOf(PUNICODE_STRING name) {
  if (name == nullptr || name->Buffer == nullptr) return std::u16string();
  return std::u16string(reinterpret_cast<const char16_t*>(name->Buffer), name->Length / sizeof(WCHAR));
}

int32_t Open(uint32_t devInst, uint32_t access, KeyObject** key) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  if (registry.failOpens > 0) {
    --registry.failOpens;
    return registry.failOpensWith;
  }
  *key = new KeyObject{devInst, access};
  registry.open.insert(*key);
  return STATUS_SUCCESS;
}

// The key behind `id`, or nullptr when it is not an open key. Registry lock held.
KeyObject* Lookup(Registry& registry, RegistryKeyId id) {
  auto* key = reinterpret_cast<KeyObject*>(id);
  return registry.open.count(key) != 0 ? key : nullptr;
}

int32_t Query(RegistryKeyId id, const std::u16string& name, uint32_t* type, std::vector<uint8_t>* data) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  KeyObject* key = Lookup(registry, id);
  if (key == nullptr) return STATUS_INVALID_HANDLE;
  if ((key->access & KEY_QUERY_VALUE) == 0) return STATUS_ACCESS_DENIED;
  DeviceKey& store = registry.keys[key->devInst];
  auto it = store.values.find(Folded(name));
  if (it == store.values.end()) return STATUS_OBJECT_NAME_NOT_FOUND;
  *type = it->second.type;
  *data = it->second.data;
  return STATUS_SUCCESS;
}

int32_t Set(RegistryKeyId id, const std::u16string& name, uint32_t type, const std::vector<uint8_t>& data) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  KeyObject* key = Lookup(registry, id);
  if (key == nullptr) return STATUS_INVALID_HANDLE;
  DeviceKey& store = registry.keys[key->devInst];
  if ((key->access & KEY_SET_VALUE) == 0 || store.writesDenied) return STATUS_ACCESS_DENIED;
  store.values[Folded(name)] = Value{name, type, data};
  return STATUS_SUCCESS;
}

// A key open in the kernel handle table; ZwClose closes the key.
class RegistryKeyHandle : public HandleObject {
 public:
  explicit RegistryKeyHandle(RegistryKeyId key) : key_(key) {}
  ~RegistryKeyHandle() override { CloseDeviceRegistryKey(key_); }
  RegistryKeyId Key() const { return key_; }

 private:
  RegistryKeyId key_;
};

RegistryKeyId KernelKey(HANDLE handle, const char* call) {
  std::shared_ptr<HandleObject> object = ReferenceHandle(handle);
  auto* key = dynamic_cast<RegistryKeyHandle*>(object.get());
  if (key == nullptr)
    BugCheck(kInvalidKernelHandle, call, "not an open registry key handle", reinterpret_cast<uintptr_t>(handle));
  return key->Key();
}

}  // namespace

void SetDeviceRegistryValue(PDEVICE_OBJECT physicalDevice, const std::u16string& name, uint32_t type,
                            const std::vector<uint8_t>& data) {
  uint32_t devInst = DevInstOf(physicalDevice);
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.keys[devInst].values[Folded(name)] = Value{name, type, data};
}

int32_t OpenDeviceRegistryKeyOf(uint32_t devInst, uint32_t access, RegistryKeyId* key) {
  KeyObject* object = nullptr;
  int32_t status = Open(devInst, access, &object);
  *key = reinterpret_cast<RegistryKeyId>(object);
  return status;
}

int32_t CloseDeviceRegistryKey(RegistryKeyId id) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  KeyObject* key = Lookup(registry, id);
  if (key == nullptr) return STATUS_INVALID_HANDLE;
  registry.open.erase(key);
  delete key;
  return STATUS_SUCCESS;
}

int32_t QueryDeviceRegistryValue(RegistryKeyId key, const std::u16string& name, uint32_t* type,
                                 std::vector<uint8_t>* data) {
  return Query(key, name, type, data);
}

int32_t SetDeviceRegistryValueOf(RegistryKeyId key, const std::u16string& name, uint32_t type,
                                 const std::vector<uint8_t>& data) {
  return Set(key, name, type, data);
}

void DenyDeviceRegistryWrites(uint32_t devInst, bool denied) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.keys[devInst].writesDenied = denied;
}

void FailNextDeviceRegistryOpens(int count, int32_t status) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.failOpens = count;
  registry.failOpensWith = status;
}

bool ReadDeviceRegistryValue(uint32_t devInst, const std::u16string& name, uint32_t* type, std::vector<uint8_t>* data) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  DeviceKey& store = registry.keys[devInst];
  auto it = store.values.find(Folded(name));
  if (it == store.values.end()) return false;
  *type = it->second.type;
  *data = it->second.data;
  return true;
}

}  // namespace platform

EXTERN_C NTSTATUS IoOpenDeviceRegistryKey(PDEVICE_OBJECT physicalDevice, ULONG devInstKeyType,
                                          ACCESS_MASK desiredAccess, PHANDLE devInstRegKey) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "IoOpenDeviceRegistryKey");
  if (devInstRegKey == nullptr)
    platform::BugCheck(platform::kPlatformMisuse, "IoOpenDeviceRegistryKey", "no place for the key handle");
  *devInstRegKey = nullptr;
  if (platform::NodeOfPhysicalDevice(physicalDevice) == nullptr) return STATUS_INVALID_DEVICE_REQUEST;
  if (devInstKeyType != PLUGPLAY_REGKEY_DEVICE) return STATUS_INVALID_PARAMETER;
  platform::RegistryKeyId key = 0;
  NTSTATUS status = platform::OpenDeviceRegistryKeyOf(platform::DevInstOf(physicalDevice), desiredAccess, &key);
  if (NT_SUCCESS(status))
    *devInstRegKey = platform::InsertHandle(std::make_shared<platform::RegistryKeyHandle>(key));
  return status;
}

EXTERN_C NTSTATUS ZwQueryValueKey(HANDLE keyHandle, PUNICODE_STRING valueName,
                                  KEY_VALUE_INFORMATION_CLASS keyValueInformationClass, PVOID keyValueInformation,
                                  ULONG length, PULONG resultLength) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "ZwQueryValueKey");
  platform::RegistryKeyId key = platform::KernelKey(keyHandle, "ZwQueryValueKey");
  if (keyValueInformationClass != KeyValuePartialInformation) return STATUS_INVALID_PARAMETER;
  uint32_t type = 0;
  std::vector<uint8_t> data;
  NTSTATUS status = platform::Query(key, platform::NameOf(valueName), &type, &data);
  if (!NT_SUCCESS(status)) return status;
  constexpr ULONG kHeader = offsetof(KEY_VALUE_PARTIAL_INFORMATION, Data);
  const ULONG needed = kHeader + static_cast<ULONG>(data.size());
  if (resultLength != nullptr) *resultLength = needed;
  if (length < kHeader) return STATUS_BUFFER_TOO_SMALL;
  auto* info = static_cast<PKEY_VALUE_PARTIAL_INFORMATION>(keyValueInformation);
  info->TitleIndex = 0;
  info->Type = type;
  info->DataLength = static_cast<ULONG>(data.size());
  if (length < needed) return STATUS_BUFFER_OVERFLOW;
  if (!data.empty()) std::memcpy(info->Data, data.data(), data.size());
  return STATUS_SUCCESS;
}

EXTERN_C NTSTATUS ZwSetValueKey(HANDLE keyHandle, PUNICODE_STRING valueName, ULONG titleIndex, ULONG type, PVOID data,
                                ULONG dataSize) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "ZwSetValueKey");
  platform::RegistryKeyId key = platform::KernelKey(keyHandle, "ZwSetValueKey");
  const auto* bytes = static_cast<const uint8_t*>(data);
  return platform::Set(key, platform::NameOf(valueName), type, std::vector<uint8_t>(bytes, bytes + dataSize));
}
