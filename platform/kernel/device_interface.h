// Device instances and their device interfaces: what the PnP manager publishes for applications to enumerate.
#pragma once

#include <cstdint>
#include <string>

#include "nt/io.h"

namespace platform {

// A device instance is one device stack: a fresh one at each AddDevice of a physical device object. Its number
// (SP_DEVINFO_DATA.DevInst) is never reused.
// Starts a new instance for `physicalDevice` (called by the class driver's AddDevice); returns its DevInst.
uint32_t BeginDeviceInstance(PDEVICE_OBJECT physicalDevice);
// Marks the instance of `physicalDevice` removed: its interfaces disappear from enumerations.
void EndDeviceInstance(PDEVICE_OBJECT physicalDevice);
// The current instance of `physicalDevice`, started on first use when none was.
uint32_t DevInstOf(PDEVICE_OBJECT physicalDevice);

// Registers an interface of `category` for the device with a reference string; returns its symbolic link (the
// path applications open). Registering the same (category, reference string) twice returns the same link.
std::u16string RegisterDeviceInterface(PDEVICE_OBJECT physicalDevice, const GUID& category,
                                       const std::u16string& referenceString);
// Enables or disables an interface by its symbolic link: STATUS_SUCCESS; STATUS_OBJECT_NAME_EXISTS for one enabled
// already; STATUS_OBJECT_NAME_NOT_FOUND for an unknown link or one disabled already.
NTSTATUS SetDeviceInterfaceState(const std::u16string& symbolicLink, bool enabled);
// Forgets an interface (its create item is gone).
void UnregisterDeviceInterface(const std::u16string& symbolicLink);

// The physical device and reference string an enabled interface path leads to (case-insensitive, as the object
// manager compares names); false when no enabled interface has that path.
bool ResolveDeviceInterface(const std::u16string& path, PDEVICE_OBJECT* physicalDevice,
                            std::u16string* referenceString);

}  // namespace platform
