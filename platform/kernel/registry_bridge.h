// The device hardware keys for the application side (SetupDiOpenDevRegKey, Reg*) and the harness: plain types and
// UTF-16 only. Results are NTSTATUS values; the application side maps them to Win32 errors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using RegistryKeyId = uintptr_t;

// Opens the hardware key of device instance `devInst` with KEY_* rights `access`.
int32_t OpenDeviceRegistryKeyOf(uint32_t devInst, uint32_t access, RegistryKeyId* key);
int32_t CloseDeviceRegistryKey(RegistryKeyId key);
// STATUS_OBJECT_NAME_NOT_FOUND when the value is absent; STATUS_ACCESS_DENIED without KEY_QUERY_VALUE.
int32_t QueryDeviceRegistryValue(RegistryKeyId key, const std::u16string& name, uint32_t* type,
                                 std::vector<uint8_t>* data);
// STATUS_ACCESS_DENIED without KEY_SET_VALUE, or when the harness made the key read-only.
int32_t SetDeviceRegistryValueOf(RegistryKeyId key, const std::u16string& name, uint32_t type,
                                 const std::vector<uint8_t>& data);

// Harness knobs: refuse every write to a device's key (as the registry does for a user without rights), and make the
// next `count` opens of any device key fail with `status` (STATUS_ACCESS_DENIED unless told).
void DenyDeviceRegistryWrites(uint32_t devInst, bool denied);
void FailNextDeviceRegistryOpens(int count, int32_t status = static_cast<int32_t>(0xC0000022));
// Reads a value directly, for checks.
bool ReadDeviceRegistryValue(uint32_t devInst, const std::u16string& name, uint32_t* type, std::vector<uint8_t>* data);

}  // namespace platform
