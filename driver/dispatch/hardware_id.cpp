// Reading a device's hardware IDs and finding the board family that serves it.
#include "driver/common/pool_tag.h"
#include "driver/dispatch/board_dispatch.h"
#include "driver/dispatch/hardware_id_table.h"

namespace dispatch {
namespace {

constexpr ULONG kHardwareIdBufferTag = PoolTag("VyCi");

// "PCI\VEN_xxxx&DEV_xxxx": the shortest form a PCI hardware ID takes.
constexpr ULONG kPciIdLength = 21;
constexpr ULONG kVendorDigits = 8;
constexpr ULONG kDevicePrefix = 12;
constexpr ULONG kDeviceDigits = 17;

bool PrefixMatches(const WCHAR* text, const WCHAR* expected, USHORT characters) {
  UNICODE_STRING actual{static_cast<USHORT>(characters * sizeof(WCHAR)), static_cast<USHORT>(characters * sizeof(WCHAR)),
                        const_cast<PWSTR>(text)};
  UNICODE_STRING wanted{static_cast<USHORT>(characters * sizeof(WCHAR)), static_cast<USHORT>(characters * sizeof(WCHAR)),
                        const_cast<PWSTR>(expected)};
  return RtlEqualUnicodeString(&actual, &wanted, TRUE) != FALSE;
}

// Four hexadecimal digits, most significant first; false on any other character.
bool ParseHex16(const WCHAR* text, USHORT* value) {
  USHORT result = 0;
  for (int i = 0; i < 4; ++i) {
    WCHAR c = text[i];
    USHORT digit;
    if (c >= L'0' && c <= L'9') digit = static_cast<USHORT>(c - L'0');
    else if (c >= L'A' && c <= L'F') digit = static_cast<USHORT>(c - L'A' + 10);
    else if (c >= L'a' && c <= L'f') digit = static_cast<USHORT>(c - L'a' + 10);
    else return false;
    result = static_cast<USHORT>(result << 4 | digit);
  }
  *value = result;
  return true;
}

}  // namespace

ULONG LookupBoardFamily(USHORT vendorId, USHORT deviceId) {
  for (const HardwareIdEntry& row : kHardwareIdTable) {
    if (row.VendorId == vendorId && row.DeviceId == deviceId) return row.BoardFamily;
  }
  return 0;
}

ULONG ParsePciHardwareId(const WCHAR* text, ULONG length) {
  // The bare form, or a longer one that goes on with a '&' suffix (subsystem, revision).
  if (length < kPciIdLength || (length > kPciIdLength && text[kPciIdLength] != L'&')) return 0;
  if (!PrefixMatches(text, L"PCI\\VEN_", 8) || !PrefixMatches(text + kDevicePrefix, L"&DEV_", 5)) return 0;
  USHORT vendorId;
  USHORT deviceId;
  if (!ParseHex16(text + kVendorDigits, &vendorId) || !ParseHex16(text + kDeviceDigits, &deviceId)) return 0;
  return LookupBoardFamily(vendorId, deviceId);
}

NTSTATUS GetBoardFamilyFromHardwareId(PDEVICE_OBJECT physicalDevice, ULONG* boardFamily) {
  *boardFamily = 0;
  ULONG size = 0;
  NTSTATUS status = IoGetDeviceProperty(physicalDevice, DevicePropertyHardwareID, 0, nullptr, &size);
  if (status != STATUS_BUFFER_TOO_SMALL) return NT_SUCCESS(status) ? STATUS_NO_SUCH_DEVICE : status;
  if (size < 4 || size % sizeof(WCHAR) != 0) return STATUS_INVALID_DEVICE_STATE;

  auto* ids = static_cast<WCHAR*>(ExAllocatePoolWithTag(PagedPool, size, kHardwareIdBufferTag));
  if (ids == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  ULONG returned = 0;
  status = IoGetDeviceProperty(physicalDevice, DevicePropertyHardwareID, size, ids, &returned);
  if (NT_SUCCESS(status) && (returned > size || returned % sizeof(WCHAR) != 0)) status = STATUS_INVALID_DEVICE_STATE;

  ULONG family = 0;
  if (NT_SUCCESS(status)) {
    // A REG_MULTI_SZ: strings end at a NUL, an empty string ends the list; a string that runs past the
    // returned length is not parsed.
    const ULONG characters = returned / sizeof(WCHAR);
    ULONG start = 0;
    while (start < characters && ids[start] != L'\0' && family == 0) {
      ULONG end = start;
      while (end < characters && ids[end] != L'\0') ++end;
      if (end == characters) break;
      family = ParsePciHardwareId(ids + start, end - start);
      start = end + 1;
    }
    if (family == 0) status = STATUS_NO_SUCH_DEVICE;
  }
  ExFreePoolWithTag(ids, kHardwareIdBufferTag);
  *boardFamily = family;
  return status;
}

}  // namespace dispatch
