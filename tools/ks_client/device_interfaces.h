// Enumerating the present device interfaces of a category, as applications find filters to open.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ks_client {

struct DeviceInterface {
  std::wstring path;  // for CreateFileW
  DWORD devInst;      // the device that publishes it
};

// The present interfaces of `category`: SetupDiGetClassDevsW, SetupDiEnumDeviceInterfaces and the two-call
// SetupDiGetDeviceInterfaceDetailW. An interface whose detail cannot be read is left out.
std::vector<DeviceInterface> DeviceInterfaces(const GUID& category);

}  // namespace ks_client
