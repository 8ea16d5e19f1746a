// SetupAPI over the machine's device interfaces: interface sets of one class, the two-call detail protocol, and
// the device's hardware key.
#include <setupapi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/kernel/device_interface_bridge.h"
#include "platform/user/enumeration_knobs.h"
#include "platform/user/registry_keys.h"
#include "platform/user/win32_errors.h"

namespace platform::user {
namespace {

std::atomic<uint32_t> g_failNextSetWith{ERROR_SUCCESS};
std::atomic<bool> g_reverseInterfaces{false};

// The device setup class of media devices, which capture boards belong to.
constexpr GUID kMediaClass = {0x4d36e96c, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

class DeviceInfoSet : public UserObject {
 public:
  DeviceInfoSet() : UserObject(ObjectKind::kDeviceInfoSet) {}
  std::vector<InterfaceRecord> interfaces;  // a snapshot taken when the set was made
};

GuidBytes BytesOf(const GUID& guid) {
  GuidBytes bytes;
  std::memcpy(bytes.bytes, &guid, sizeof bytes.bytes);
  return bytes;
}

GUID GuidOf(const GuidBytes& bytes) {
  GUID guid;
  std::memcpy(&guid, bytes.bytes, sizeof guid);
  return guid;
}

std::shared_ptr<DeviceInfoSet> SetOf(HDEVINFO set) { return Reference<DeviceInfoSet>(set, ObjectKind::kDeviceInfoSet); }

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

void FailNextDeviceInfoSet(uint32_t error) { g_failNextSetWith = error; }
void ReverseInterfaceOrder(bool reversed) { g_reverseInterfaces = reversed; }

}  // namespace platform::user

using platform::user::DeviceInfoSet;
using platform::user::Fail;

EXTERN_C HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID* classGuid, PCWSTR enumerator, HWND parent, DWORD flags) {
  if ((flags & DIGCF_DEVICEINTERFACE) == 0 || (flags & DIGCF_ALLCLASSES) != 0 || classGuid == nullptr) {
    SetLastError(ERROR_INVALID_FLAGS);  // only interface sets of one class are provided
    return INVALID_HANDLE_VALUE;
  }
  if (enumerator != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (const DWORD error = platform::user::g_failNextSetWith.exchange(ERROR_SUCCESS); error != ERROR_SUCCESS) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  auto set = std::make_shared<DeviceInfoSet>();
  for (const platform::InterfaceRecord& record : platform::InterfacesOfCategory(platform::user::BytesOf(*classGuid)))
    if ((flags & DIGCF_PRESENT) == 0 || (record.enabled && record.devicePresent)) set->interfaces.push_back(record);
  if (platform::user::g_reverseInterfaces) std::reverse(set->interfaces.begin(), set->interfaces.end());
  SetLastError(ERROR_SUCCESS);
  return platform::user::InsertHandle(set);
}

EXTERN_C BOOL WINAPI SetupDiEnumDeviceInterfaces(HDEVINFO deviceInfoSet, PSP_DEVINFO_DATA deviceInfoData,
                                                 const GUID* interfaceClassGuid, DWORD memberIndex,
                                                 PSP_DEVICE_INTERFACE_DATA deviceInterfaceData) {
  std::shared_ptr<DeviceInfoSet> set = platform::user::SetOf(deviceInfoSet);
  if (set == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (deviceInterfaceData == nullptr || deviceInterfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
    return Fail(ERROR_INVALID_USER_BUFFER);
  if (interfaceClassGuid == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  DWORD seen = 0;
  for (size_t i = 0; i < set->interfaces.size(); ++i) {
    const platform::InterfaceRecord& record = set->interfaces[i];
    if (!IsEqualGUID(platform::user::GuidOf(record.category), *interfaceClassGuid)) continue;
    if (deviceInfoData != nullptr && deviceInfoData->DevInst != record.devInst) continue;
    if (seen++ != memberIndex) continue;
    deviceInterfaceData->InterfaceClassGuid = *interfaceClassGuid;
    deviceInterfaceData->Flags = record.enabled ? SPINT_ACTIVE : 0;
    deviceInterfaceData->Reserved = i + 1;  // which interface of the set this is
    return TRUE;
  }
  return Fail(ERROR_NO_MORE_ITEMS);
}

// Called first without a buffer for the size (ERROR_INSUFFICIENT_BUFFER with *requiredSize), then with one.
EXTERN_C BOOL WINAPI SetupDiGetDeviceInterfaceDetailW(HDEVINFO deviceInfoSet,
                                                      PSP_DEVICE_INTERFACE_DATA deviceInterfaceData,
                                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W deviceInterfaceDetailData,
                                                      DWORD deviceInterfaceDetailDataSize, PDWORD requiredSize,
                                                      PSP_DEVINFO_DATA deviceInfoData) {
  std::shared_ptr<DeviceInfoSet> set = platform::user::SetOf(deviceInfoSet);
  if (set == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (deviceInterfaceData == nullptr || deviceInterfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) ||
      deviceInterfaceData->Reserved == 0 || deviceInterfaceData->Reserved > set->interfaces.size())
    return Fail(ERROR_INVALID_PARAMETER);
  const platform::InterfaceRecord& record = set->interfaces[deviceInterfaceData->Reserved - 1];
  const std::wstring path = platform::user::FromUtf16(record.symbolicLink);
  const DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) +
                                          (path.size() + 1) * sizeof(WCHAR));
  if (requiredSize != nullptr) *requiredSize = needed;
  if (deviceInterfaceDetailData == nullptr)
    return Fail(deviceInterfaceDetailDataSize != 0 ? ERROR_INVALID_USER_BUFFER : ERROR_INSUFFICIENT_BUFFER);
  if (deviceInterfaceDetailData->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
    return Fail(ERROR_INVALID_USER_BUFFER);
  if (deviceInfoData != nullptr && deviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
  if (deviceInterfaceDetailDataSize < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(deviceInterfaceDetailData->DevicePath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  if (deviceInfoData != nullptr) {
    deviceInfoData->ClassGuid = platform::user::kMediaClass;
    deviceInfoData->DevInst = record.devInst;
    deviceInfoData->Reserved = record.devInst;
  }
  return TRUE;
}

EXTERN_C HKEY WINAPI SetupDiOpenDevRegKey(HDEVINFO deviceInfoSet, PSP_DEVINFO_DATA deviceInfoData, DWORD scope,
                                          DWORD hwProfile, DWORD keyType, REGSAM samDesired) {
  const auto invalid = static_cast<HKEY>(INVALID_HANDLE_VALUE);
  std::shared_ptr<DeviceInfoSet> set = platform::user::SetOf(deviceInfoSet);
  if (set == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return invalid;
  }
  bool member = false;
  for (const platform::InterfaceRecord& record : set->interfaces)
    member = member || (deviceInfoData != nullptr && record.devInst == deviceInfoData->DevInst);
  if (deviceInfoData == nullptr || deviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA) || !member) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return invalid;
  }
  if (scope != DICS_FLAG_GLOBAL || keyType != DIREG_DEV) {
    SetLastError(ERROR_INVALID_FLAGS);  // only the device's hardware key is provided
    return invalid;
  }
  platform::RegistryKeyId key = 0;
  if (!platform::user::Succeeded(platform::OpenDeviceRegistryKeyOf(deviceInfoData->DevInst, samDesired, &key)))
    return invalid;
  return static_cast<HKEY>(platform::user::InsertHandle(std::make_shared<platform::user::RegistryKey>(key)));
}

EXTERN_C BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO deviceInfoSet) {
  if (platform::user::RemoveHandle(deviceInfoSet, platform::user::ObjectKind::kDeviceInfoSet) == nullptr)
    return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}
