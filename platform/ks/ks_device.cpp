// The stand-in class driver's devices: AddDevice, the PnP and power IRPs mapped onto a minidriver's KSDEVICE_DISPATCH.
#include "platform/ks/ks_device.h"

#include <map>
#include <mutex>

#include "platform/kernel/bugcheck.h"
#include "platform/kernel/io.h"
#include "platform/kernel/irql.h"

namespace platform {
namespace {

// Everything the class driver keeps per device; the KSDEVICE comes first so the two convert.
struct KsDeviceRecord {
  KSDEVICE device{};
  DeviceMutex mutex;
  ObjectBag bag{mutex};
  PDEVICE_OBJECT lower = nullptr;
};

std::mutex g_descriptorsLock;
std::map<PDRIVER_OBJECT, const KSDEVICE_DESCRIPTOR*>& Descriptors() {
  static auto* descriptors = new std::map<PDRIVER_OBJECT, const KSDEVICE_DESCRIPTOR*>;
  return *descriptors;
}

KsDeviceRecord* RecordOf(PKSDEVICE device) { return reinterpret_cast<KsDeviceRecord*>(device); }

const KSDEVICE_DISPATCH* DispatchOf(PKSDEVICE device) {
  return device->Descriptor != nullptr ? device->Descriptor->Dispatch : nullptr;
}

// The device extension's first pointer is the device header, as minidriver macros expect.
void DestroyDevice(KsDeviceRecord* record) {
  PDEVICE_OBJECT fdo = record->device.FunctionalDeviceObject;
  record->mutex.Acquire("KsDevice teardown");
  record->bag.FreeAll();
  record->mutex.Release("KsDevice teardown");
  DetachDevice(record->lower);
  delete record;
  DeleteDeviceObject(fdo);
}

NTSTATUS KsAddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo) {
  const KSDEVICE_DESCRIPTOR* descriptor;
  {
    std::lock_guard<std::mutex> guard(g_descriptorsLock);
    descriptor = Descriptors()[driver];
  }
  PDEVICE_OBJECT fdo = CreateDeviceObject(driver, sizeof(PVOID), 1);
  auto* record = new KsDeviceRecord;
  *static_cast<PVOID*>(fdo->DeviceExtension) = record;
  record->lower = AttachDevice(fdo, pdo);
  PKSDEVICE device = &record->device;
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

NTSTATUS Complete(PIRP irp, NTSTATUS status) {
  irp->IoStatus.Status = status;
  IofCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

NTSTATUS KsDispatchPnp(PDEVICE_OBJECT fdo, PIRP irp) {
  PKSDEVICE device = KsDeviceOfFunctionalDevice(fdo);
  KsDeviceRecord* record = RecordOf(device);
  const KSDEVICE_DISPATCH* dispatch = DispatchOf(device);
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE: {
      // The bus starts first; the minidriver sees the board's resources afterwards.
      NTSTATUS status = ForwardIrpAndWait(record->lower, irp);
      if (NT_SUCCESS(status) && dispatch != nullptr && dispatch->Start != nullptr)
        status = dispatch->Start(device, irp, stack->Parameters.StartDevice.AllocatedResourcesTranslated,
                                 stack->Parameters.StartDevice.AllocatedResources);
      if (NT_SUCCESS(status) && dispatch != nullptr && dispatch->PostStart != nullptr) status = dispatch->PostStart(device);
      device->Started = NT_SUCCESS(status) ? TRUE : FALSE;
      return Complete(irp, status);
    }
    case IRP_MN_QUERY_STOP_DEVICE:
      return Complete(irp, dispatch != nullptr && dispatch->QueryStop != nullptr ? dispatch->QueryStop(device, irp)
                                                                                : STATUS_SUCCESS);
    case IRP_MN_CANCEL_STOP_DEVICE:
      if (dispatch != nullptr && dispatch->CancelStop != nullptr) dispatch->CancelStop(device, irp);
      return Complete(irp, STATUS_SUCCESS);
    case IRP_MN_STOP_DEVICE:
      if (dispatch != nullptr && dispatch->Stop != nullptr) dispatch->Stop(device, irp);
      device->Started = FALSE;
      return Complete(irp, ForwardIrpAndWait(record->lower, irp));
    case IRP_MN_QUERY_REMOVE_DEVICE:
      return Complete(irp, dispatch != nullptr && dispatch->QueryRemove != nullptr ? dispatch->QueryRemove(device, irp)
                                                                                  : STATUS_SUCCESS);
    case IRP_MN_CANCEL_REMOVE_DEVICE:
      if (dispatch != nullptr && dispatch->CancelRemove != nullptr) dispatch->CancelRemove(device, irp);
      return Complete(irp, STATUS_SUCCESS);
    case IRP_MN_SURPRISE_REMOVAL:
      if (dispatch != nullptr && dispatch->SurpriseRemoval != nullptr) dispatch->SurpriseRemoval(device, irp);
      device->Started = FALSE;
      return Complete(irp, ForwardIrpAndWait(record->lower, irp));
    case IRP_MN_REMOVE_DEVICE: {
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

NTSTATUS KsDispatchPower(PDEVICE_OBJECT fdo, PIRP irp) {
  PKSDEVICE device = KsDeviceOfFunctionalDevice(fdo);
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  if (stack->MinorFunction == IRP_MN_SET_POWER && stack->Parameters.Power.Type == DevicePowerState) {
    DEVICE_POWER_STATE to = stack->Parameters.Power.State.DeviceState;
    DEVICE_POWER_STATE from = device->DevicePowerState;
    const KSDEVICE_DISPATCH* dispatch = DispatchOf(device);
    if (dispatch != nullptr && dispatch->SetPower != nullptr) dispatch->SetPower(device, irp, to, from);
    device->DevicePowerState = to;
  }
  return Complete(irp, STATUS_SUCCESS);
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
  return &static_cast<KsDeviceRecord*>(*static_cast<PVOID*>(fdo->DeviceExtension))->device;
}

DeviceMutex& DeviceMutexOf(PKSDEVICE device) { return RecordOf(device)->mutex; }

}  // namespace platform

EXTERN_C NTSTATUS KsInitializeDriver(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath,
                                     const KSDEVICE_DESCRIPTOR* descriptor) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "KsInitializeDriver");
  if (descriptor != nullptr && descriptor->Version != KSDEVICE_DESCRIPTOR_VERSION && descriptor->Version != 0)
    return STATUS_INVALID_PARAMETER;
  platform::InstallKsDriver(driver, descriptor);
  return STATUS_SUCCESS;
}

EXTERN_C void KsAcquireDevice(PKSDEVICE device) { platform::DeviceMutexOf(device).Acquire("KsAcquireDevice"); }

EXTERN_C void KsReleaseDevice(PKSDEVICE device) { platform::DeviceMutexOf(device).Release("KsReleaseDevice"); }
