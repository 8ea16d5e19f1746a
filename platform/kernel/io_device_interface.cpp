// The device interfaces a driver registers and enables itself, over the PnP manager's interface store.
#include <cstring>
#include <string>

#include "nt/ex.h"
#include "nt/io.h"
#include "platform/kernel/bugcheck.h"
#include "platform/kernel/device_interface.h"
#include "platform/kernel/irql.h"
#include "platform/kernel/pnp_manager.h"

namespace {

constexpr ULONG kLinkTag = 'kniL';  // "Link" in a pool dump

std::u16string TextOf(PCUNICODE_STRING string) {
  if (string == nullptr || string->Buffer == nullptr) return {};
  const auto* chars = reinterpret_cast<const char16_t*>(string->Buffer);
  return std::u16string(chars, chars + string->Length / sizeof(WCHAR));
}

}  // namespace

EXTERN_C NTSTATUS IoRegisterDeviceInterface(PDEVICE_OBJECT physicalDeviceObject, const GUID* interfaceClassGuid,
                                            PUNICODE_STRING referenceString, PUNICODE_STRING symbolicLinkName) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "IoRegisterDeviceInterface");
  if (platform::NodeOfPhysicalDevice(physicalDeviceObject) == nullptr) return STATUS_INVALID_DEVICE_REQUEST;
  const std::u16string link =
      platform::RegisterDeviceInterface(physicalDeviceObject, *interfaceClassGuid, TextOf(referenceString));
  const SIZE_T bytes = (link.size() + 1) * sizeof(WCHAR);
  auto* buffer = static_cast<PWSTR>(ExAllocatePoolWithTag(PagedPool, bytes, kLinkTag));
  if (buffer == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  std::memcpy(buffer, link.c_str(), bytes);
  symbolicLinkName->Buffer = buffer;
  symbolicLinkName->Length = static_cast<USHORT>(link.size() * sizeof(WCHAR));
  symbolicLinkName->MaximumLength = static_cast<USHORT>(bytes);
  return STATUS_SUCCESS;
}

EXTERN_C NTSTATUS IoSetDeviceInterfaceState(PUNICODE_STRING symbolicLinkName, BOOLEAN enable) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "IoSetDeviceInterfaceState");
  return platform::SetDeviceInterfaceState(TextOf(symbolicLinkName), enable != FALSE);
}
