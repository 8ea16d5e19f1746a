// The driver's entry and the switchboard that binds each device to its board family and forwards its callbacks.
#pragma once

#include "driver/common/kernel.h"

namespace dispatch {

struct BoardFamilyEntry {
  ULONG BoardFamily;
  const KSDEVICE_DISPATCH* Dispatch;  // empty when the family has no driver
};

constexpr ULONG kBoardFamilyCount = 9;
extern const BoardFamilyEntry kBoardFamilies[kBoardFamilyCount];

NTSTATUS GetBoardFamilyFromHardwareId(PDEVICE_OBJECT physicalDevice, ULONG* boardFamily);
ULONG ParsePciHardwareId(const WCHAR* text, ULONG length);
ULONG LookupBoardFamily(USHORT vendorId, USHORT deviceId);
// The family's dispatch table among `count` rows; NULL when there is no row, no table, or no Add or Start.
const KSDEVICE_DISPATCH* FindFamilyDispatch(ULONG boardFamily, const BoardFamilyEntry* rows, ULONG count);

// Records the binding of `device` to `family` and calls the family's Add.
NTSTATUS BindDeviceToFamily(PKSDEVICE device, const KSDEVICE_DISPATCH* family);

NTSTATUS DispatchAdd(PKSDEVICE device);
NTSTATUS DispatchStart(PKSDEVICE device, PIRP irp, PCM_RESOURCE_LIST translated, PCM_RESOURCE_LIST untranslated);
NTSTATUS DispatchQueryRemove(PKSDEVICE device, PIRP irp);
void DispatchStop(PKSDEVICE device, PIRP irp);
void DispatchRemove(PKSDEVICE device, PIRP irp);
void DispatchSurpriseRemoval(PKSDEVICE device, PIRP irp);
void DispatchSetPower(PKSDEVICE device, PIRP irp, DEVICE_POWER_STATE to, DEVICE_POWER_STATE from);

}  // namespace dispatch

extern "C" NTSTATUS DriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath);
