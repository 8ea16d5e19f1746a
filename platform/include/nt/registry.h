// The registry as drivers reach it: a device's hardware key (IoOpenDeviceRegistryKey) and its values (Zw*ValueKey).
#pragma once

#include "nt/ntdef.h"
#include "nt/io.h"

// Value types.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

// Key access rights.
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

// Which key of a device IoOpenDeviceRegistryKey opens.
#define PLUGPLAY_REGKEY_DEVICE 1
#define PLUGPLAY_REGKEY_DRIVER 2
#define PLUGPLAY_REGKEY_CURRENT_HWPROFILE 4

typedef enum _KEY_VALUE_INFORMATION_CLASS {
  KeyValueBasicInformation,
  KeyValueFullInformation,
  KeyValuePartialInformation,
} KEY_VALUE_INFORMATION_CLASS;

typedef struct _KEY_VALUE_PARTIAL_INFORMATION {
  ULONG TitleIndex;
  ULONG Type;
  ULONG DataLength;  // bytes at Data
  UCHAR Data[1];
} KEY_VALUE_PARTIAL_INFORMATION, *PKEY_VALUE_PARTIAL_INFORMATION;
static_assert(sizeof(KEY_VALUE_PARTIAL_INFORMATION) == 16, "KEY_VALUE_PARTIAL_INFORMATION is 16 bytes");

// PASSIVE_LEVEL. Opens the key of `physicalDevice`; the handle is closed with ZwClose.
EXTERN_C NTSTATUS IoOpenDeviceRegistryKey(PDEVICE_OBJECT physicalDevice, ULONG devInstKeyType,
                                          ACCESS_MASK desiredAccess, PHANDLE devInstRegKey);
// PASSIVE_LEVEL. STATUS_BUFFER_OVERFLOW (header filled) or STATUS_BUFFER_TOO_SMALL (nothing filled) when `length`
// cannot hold the answer; *resultLength is the length that would.
EXTERN_C NTSTATUS ZwQueryValueKey(HANDLE keyHandle, PUNICODE_STRING valueName,
                                  KEY_VALUE_INFORMATION_CLASS keyValueInformationClass, PVOID keyValueInformation,
                                  ULONG length, PULONG resultLength);
EXTERN_C NTSTATUS ZwSetValueKey(HANDLE keyHandle, PUNICODE_STRING valueName, ULONG titleIndex, ULONG type, PVOID data,
                                ULONG dataSize);
