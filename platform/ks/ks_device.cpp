// The stand-in class driver's devices: AddDevice, the PnP and power IRPs mapped onto a minidriver's KSDEVICE_DISPATCH,
// and the publication of the device's filter factories along its life cycle.
#include "platform/ks/ks_device.h"

#include <map>
#include <mutex>

#include "platform/kernel/bugcheck.h"
#include "platform/kernel/device_interface.h"
#include "platform/kernel/io.h"
#include "platform/kernel/irql.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/ks/filter_factory.h"

namespace platform {
namespace {

std::mutex g_descriptorsLock;
std::map<PDRIVER_OBJECT, const KSDEVICE_DESCRIPTOR*>& Descriptors() {
  static auto* descriptors = new std::map<PDRIVER_OBJECT, const KSDEVICE_DESCRIPTOR*>;
  return *descriptors;
}

const KSDEVICE_DISPATCH* DispatchOf(PKSDEVICE device) {
  return device->Descriptor != nullptr ? device->Descriptor->Dispatch : nullptr;
}

void DestroyDevice(DeviceRecord* record) {
  PDEVICE_OBJECT fdo = record->ks.object.FunctionalDeviceObject;
  RetireAllFactories(record);
  EndDeviceInstance(record->ks.object.PhysicalDeviceObject);
  record->mutex.Acquire("KsDevice teardown");
  record->bag.FreeAll();
  record->mutex.Release("KsDevice teardown");
  DetachDevice(record->lower);
  record->ks.header.magic = 0;
  delete record;
  DeleteDeviceObject(fdo);
}

NTSTATUS KsAddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo) {
  const KSDEVICE_DESCRIPTOR* descriptor;
  {
    std::lock_guard<std::mutex> guard(g_descriptorsLock);
    descriptor = Descriptors()[driver];
  }
  BeginDeviceInstance(pdo);
  PDEVICE_OBJECT fdo = CreateDeviceObject(driver, sizeof(PVOID), 1);
  auto* record = new DeviceRecord;
  InitKsObject(record->ks, KsObjectKind::kDevice, nullptr, &record->mutex, record);
  // The extension's first pointer is the device header, as minidriver macros expect.
  *static_cast<PVOID*>(fdo->DeviceExtension) = record;
  record->lower = AttachDevice(fdo, pdo);
  PKSDEVICE device = &record->ks.object;
  device->Descriptor = descriptor;
  device->Bag = &record->bag;
  device->FunctionalDeviceObject = fdo;
  device->PhysicalDeviceObject = pdo;
  device->NextDeviceObject = record->lower;
  device->Started = FALSE;
  device->SystemPowerState = PowerSystemWorking;
  device->DevicePowerState = PowerDeviceD0;
  const KSDEVICE_DISPATCH* dispatch = DispatchOf(device);
  NTSTATUS status = (dispatch != nullptr && dispatch->Add != nullptr) ? dispatch->Add(device) : STATUS_SUCCESS;
  if (!NT_SUCCESS(status)) DestroyDevice(record);
  return status;
}

void StopMinidriver(DeviceRecord* record, PIRP irp) {
  PKSDEVICE device = &record->ks.object;
  const KSDEVICE_DISPATCH* dispatch = DispatchOf(device);
  if (dispatch != nullptr && dispatch->Stop != nullptr) dispatch->Stop(device, irp);
  record->stopOwed = false;
  device->Started = FALSE;
}

NTSTATUS Complete(PIRP irp, NTSTATUS status) {
  irp->IoStatus.Status = status;
  IofCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

NTSTATUS KsDispatchPnp(PDEVICE_OBJECT fdo, PIRP irp) {
  PKSDEVICE device = KsDeviceOfFunctionalDevice(fdo);
  DeviceRecord* record = DeviceRecordOf(device);
  const KSDEVICE_DISPATCH* dispatch = DispatchOf(device);
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE: {
      // The bus starts first; the minidriver sees the board's resources afterwards.
      NTSTATUS status = ForwardIrpAndWait(record->lower, irp);
      if (NT_SUCCESS(status) && dispatch != nullptr && dispatch->Start != nullptr)
        status = dispatch->Start(device, irp, stack->Parameters.StartDevice.AllocatedResourcesTranslated,
                                 stack->Parameters.StartDevice.AllocatedResources);
      // A Start that succeeded holds what it took even when PostStart then fails.
      if (NT_SUCCESS(status)) record->stopOwed = true;
      if (NT_SUCCESS(status) && dispatch != nullptr && dispatch->PostStart != nullptr) status = dispatch->PostStart(device);
      device->Started = NT_SUCCESS(status) ? TRUE : FALSE;
      ApplyInterfaceStates(record);
      return Complete(irp, status);
    }
    case IRP_MN_QUERY_STOP_DEVICE:
      return Complete(irp, dispatch != nullptr && dispatch->QueryStop != nullptr ? dispatch->QueryStop(device, irp)
                                                                                : STATUS_SUCCESS);
    case IRP_MN_CANCEL_STOP_DEVICE:
      if (dispatch != nullptr && dispatch->CancelStop != nullptr) dispatch->CancelStop(device, irp);
      return Complete(irp, STATUS_SUCCESS);
    case IRP_MN_STOP_DEVICE:
      StopMinidriver(record, irp);
      RetireFactoriesOnStop(record);
      ApplyInterfaceStates(record);
      return Complete(irp, ForwardIrpAndWait(record->lower, irp));
    case IRP_MN_QUERY_REMOVE_DEVICE:
      return Complete(irp, dispatch != nullptr && dispatch->QueryRemove != nullptr ? dispatch->QueryRemove(device, irp)
                                                                                  : STATUS_SUCCESS);
    case IRP_MN_CANCEL_REMOVE_DEVICE:
      if (dispatch != nullptr && dispatch->CancelRemove != nullptr) dispatch->CancelRemove(device, irp);
      return Complete(irp, STATUS_SUCCESS);
    case IRP_MN_SURPRISE_REMOVAL:
      record->present = false;
      ApplyInterfaceStates(record);
      if (dispatch != nullptr && dispatch->SurpriseRemoval != nullptr) dispatch->SurpriseRemoval(device, irp);
      device->Started = FALSE;
      return Complete(irp, ForwardIrpAndWait(record->lower, irp));
    case IRP_MN_REMOVE_DEVICE: {
      // Windows holds the remove back until the last handle is closed; the stand-in's PnP manager cannot wait.
      if (record->openFiles != 0)
        BugCheck(kPlatformMisuse, "IRP_MN_REMOVE_DEVICE",
                 "the device is removed while applications still hold filter, pin or clock handles on it",
                 static_cast<uintptr_t>(record->openFiles.load()));
      record->present = false;
      ApplyInterfaceStates(record);
      // A device removed while started, or after a surprise removal, has not been stopped: its minidriver is
      // stopped first, so that one with no Remove callback still releases its board.
      if (record->stopOwed) StopMinidriver(record, irp);
      if (dispatch != nullptr && dispatch->Remove != nullptr) dispatch->Remove(device, irp);
      device->Started = FALSE;
      NTSTATUS status = ForwardIrpAndWait(record->lower, irp);
      DestroyDevice(record);
      return Complete(irp, status);
    }
    default:
      return Complete(irp, ForwardIrpAndWait(record->lower, irp));
  }
}

// A device power IRP reaches the minidriver before the bus powers the board down and after the bus powered it up,
// so the minidriver always finds its board powered. Other power IRPs go down the stack unchanged.
NTSTATUS KsDispatchPower(PDEVICE_OBJECT fdo, PIRP irp) {
  PKSDEVICE device = KsDeviceOfFunctionalDevice(fdo);
  DeviceRecord* record = DeviceRecordOf(device);
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  if (stack->MinorFunction != IRP_MN_SET_POWER || stack->Parameters.Power.Type != DevicePowerState)
    return Complete(irp, ForwardIrpAndWait(record->lower, irp));
  DEVICE_POWER_STATE to = stack->Parameters.Power.State.DeviceState;
  DEVICE_POWER_STATE from = device->DevicePowerState;
  const KSDEVICE_DISPATCH* dispatch = DispatchOf(device);
  const bool poweringDown = to > from;
  NTSTATUS status = STATUS_SUCCESS;
  if (!poweringDown) status = ForwardIrpAndWait(record->lower, irp);
  if (dispatch != nullptr && dispatch->SetPower != nullptr) dispatch->SetPower(device, irp, to, from);
  device->DevicePowerState = to;
  if (poweringDown) status = ForwardIrpAndWait(record->lower, irp);
  return Complete(irp, status);
}

}  // namespace

void InstallKsDriver(PDRIVER_OBJECT driver, const KSDEVICE_DESCRIPTOR* descriptor) {
  {
    std::lock_guard<std::mutex> guard(g_descriptorsLock);
    Descriptors()[driver] = descriptor;
  }
  driver->DriverExtension->AddDevice = KsAddDevice;
  driver->MajorFunction[IRP_MJ_PNP] = KsDispatchPnp;
  driver->MajorFunction[IRP_MJ_POWER] = KsDispatchPower;
}

PKSDEVICE KsDeviceOfFunctionalDevice(PDEVICE_OBJECT fdo) {
  return &DeviceRecordOfHeader(*static_cast<PVOID*>(fdo->DeviceExtension), "KsDeviceOfFunctionalDevice")->ks.object;
}

DeviceRecord* DeviceRecordOf(PKSDEVICE device) {
  return KsRecordOf<DeviceRecord>(device, KsObjectKind::kDevice, "KSDEVICE");
}

DeviceRecord* DeviceRecordOfHeader(KSDEVICE_HEADER header, const char* call) {
  auto* record = static_cast<DeviceRecord*>(header);
  if (record == nullptr || record->ks.header.magic != kKsObjectMagic || record->ks.header.kind != KsObjectKind::kDevice)
    BugCheck(kPlatformMisuse, call, "not a device header", reinterpret_cast<uintptr_t>(header));
  return record;
}

const void* PoolOwnerOfDevice(DeviceRecord* device) {
  return NodeOfPhysicalDevice(device->ks.object.PhysicalDeviceObject);
}

}  // namespace platform

EXTERN_C NTSTATUS KsInitializeDriver(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath,
                                     const KSDEVICE_DESCRIPTOR* descriptor) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "KsInitializeDriver");
  if (descriptor != nullptr && descriptor->Version != KSDEVICE_DESCRIPTOR_VERSION && descriptor->Version != 0)
    return STATUS_INVALID_PARAMETER;
  platform::InstallKsDriver(driver, descriptor);
  return STATUS_SUCCESS;
}

EXTERN_C void KsAcquireDevice(PKSDEVICE device) { platform::DeviceRecordOf(device)->mutex.Acquire("KsAcquireDevice"); }

EXTERN_C void KsReleaseDevice(PKSDEVICE device) { platform::DeviceRecordOf(device)->mutex.Release("KsReleaseDevice"); }
