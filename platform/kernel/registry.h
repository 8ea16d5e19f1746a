// The device hardware keys behind IoOpenDeviceRegistryKey and SetupDiOpenDevRegKey, as the harness prepares them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nt/io.h"

namespace platform {

// Writes a value into the hardware key of `physicalDevice`'s current instance (REG_* type, raw bytes).
void SetDeviceRegistryValue(PDEVICE_OBJECT physicalDevice, const std::u16string& name, uint32_t type,
                            const std::vector<uint8_t>& data);

}  // namespace platform
