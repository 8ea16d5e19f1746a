// Reading the capture settings value from the board's device hardware key.
#include "driver/lib/ks/capture_settings.h"

ULONG ReadCaptureSettings(PDEVICE_OBJECT physicalDevice, ULONG defaultValue) {
  HANDLE key = nullptr;
  if (!NT_SUCCESS(IoOpenDeviceRegistryKey(physicalDevice, PLUGPLAY_REGKEY_DEVICE, KEY_QUERY_VALUE, &key)))
    return defaultValue;

  UNICODE_STRING name;
  RtlInitUnicodeString(&name, L"TesselSettings");
  // The partial-information header and four data bytes: longer data does not fit and is refused.
  union {
    KEY_VALUE_PARTIAL_INFORMATION info;
    UCHAR bytes[16];
  } answer;
  ULONG returned = 0;
  NTSTATUS status = ZwQueryValueKey(key, &name, KeyValuePartialInformation, &answer, sizeof answer, &returned);
  ZwClose(key);

  if (!NT_SUCCESS(status) || answer.info.Type != REG_DWORD || answer.info.DataLength != sizeof(ULONG)) return defaultValue;
  ULONG value;
  RtlCopyMemory(&value, answer.info.Data, sizeof value);
  return (value & ~CAPTURE_SETTINGS_VALID_MASK) == 0 ? value : defaultValue;
}
