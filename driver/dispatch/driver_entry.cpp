// DriverEntry, the device descriptor whose callbacks are the dispatcher's, and the forwarding of each callback.
#include "driver/dispatch/board_binding.h"
#include "driver/dispatch/board_dispatch.h"

namespace dispatch {
namespace {

constexpr KSDEVICE_DISPATCH kDeviceDispatch = {
    .Add = DispatchAdd,
    .Start = DispatchStart,
    .Stop = DispatchStop,
    .QueryRemove = DispatchQueryRemove,
    .Remove = DispatchRemove,
    .SurpriseRemoval = DispatchSurpriseRemoval,
    .SetPower = DispatchSetPower,
};

// No filter descriptors: each family creates its filter factories when its board starts.
constexpr KSDEVICE_DESCRIPTOR kDeviceDescriptor = {
    .Dispatch = &kDeviceDispatch,
    .FilterDescriptorsCount = 0,
    .FilterDescriptors = nullptr,
    .Version = KSDEVICE_DESCRIPTOR_VERSION,
};

}  // namespace

const KSDEVICE_DISPATCH* FindFamilyDispatch(ULONG boardFamily, const BoardFamilyEntry* rows, ULONG count) {
  for (ULONG i = 0; i < count; ++i) {
    if (rows[i].BoardFamily != boardFamily) continue;
    const KSDEVICE_DISPATCH* family = rows[i].Dispatch;
    if (family == nullptr || family->Add == nullptr || family->Start == nullptr) return nullptr;
    return family;
  }
  return nullptr;
}

NTSTATUS DispatchAdd(PKSDEVICE device) {
  ULONG boardFamily = 0;
  NTSTATUS status = GetBoardFamilyFromHardwareId(device->PhysicalDeviceObject, &boardFamily);
  if (!NT_SUCCESS(status)) return status;
  const KSDEVICE_DISPATCH* family = FindFamilyDispatch(boardFamily, kBoardFamilies, kBoardFamilyCount);
  if (family == nullptr) return STATUS_NO_SUCH_DEVICE;
  return BindDeviceToFamily(device, family);
}

NTSTATUS DispatchStart(PKSDEVICE device, PIRP irp, PCM_RESOURCE_LIST translated, PCM_RESOURCE_LIST untranslated) {
  const KSDEVICE_DISPATCH* family = FindBoundFamily(device);
  if (family == nullptr) return STATUS_NO_SUCH_DEVICE;
  return family->Start(device, irp, translated, untranslated);
}

NTSTATUS DispatchQueryRemove(PKSDEVICE device, PIRP irp) {
  const KSDEVICE_DISPATCH* family = FindBoundFamily(device);
  if (family == nullptr || family->QueryRemove == nullptr) return STATUS_SUCCESS;
  return family->QueryRemove(device, irp);
}

void DispatchStop(PKSDEVICE device, PIRP irp) {
  const KSDEVICE_DISPATCH* family = FindBoundFamily(device);
  if (family != nullptr && family->Stop != nullptr) family->Stop(device, irp);
}

void DispatchRemove(PKSDEVICE device, PIRP irp) {
  const KSDEVICE_DISPATCH* family = FindBoundFamily(device);
  if (family != nullptr && family->Remove != nullptr) family->Remove(device, irp);
}

void DispatchSurpriseRemoval(PKSDEVICE device, PIRP irp) {
  const KSDEVICE_DISPATCH* family = FindBoundFamily(device);
  if (family != nullptr && family->SurpriseRemoval != nullptr) family->SurpriseRemoval(device, irp);
}

void DispatchSetPower(PKSDEVICE device, PIRP irp, DEVICE_POWER_STATE to, DEVICE_POWER_STATE from) {
  const KSDEVICE_DISPATCH* family = FindBoundFamily(device);
  if (family != nullptr && family->SetPower != nullptr) family->SetPower(device, irp, to, from);
}

}  // namespace dispatch

extern "C" NTSTATUS DriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath) {
  dispatch::InitializeBoardBindings();
  return KsInitializeDriver(driverObject, registryPath, &dispatch::kDeviceDescriptor);
}
