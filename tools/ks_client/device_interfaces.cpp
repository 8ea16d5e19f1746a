// Enumerating the present device interfaces of a category.
#include "tools/ks_client/device_interfaces.h"

#include <setupapi.h>

#include <cstdint>

namespace ks_client {

std::vector<DeviceInterface> DeviceInterfaces(const GUID& category) {
  std::vector<DeviceInterface> found;
  HDEVINFO set = SetupDiGetClassDevsW(&category, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return found;
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data;
  for (DWORD index = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &category, index, &data); ++index) {
    DWORD required = 0;
    SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr);
    if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
    // 8-byte elements keep the detail structure aligned.
    std::vector<uint64_t> storage((required + 7) / 8);
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(storage.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, &device)) {
      found.push_back(DeviceInterface{detail->DevicePath, device.DevInst});
    }
  }
  SetupDiDestroyDeviceInfoList(set);
  return found;
}

}  // namespace ks_client
