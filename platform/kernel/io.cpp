// Io: device objects and stacks, IRP allocation, dispatch and completion, and device properties.
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "nt/io.h"
#include "platform/kernel/bugcheck.h"
#include "platform/kernel/fault_knobs.h"
#include "platform/kernel/io.h"
#include "platform/kernel/irql.h"
#include "platform/kernel/pnp_manager.h"

namespace platform {
namespace {

std::mutex g_irpLock;
std::set<PIRP>& LiveIrps() {
  static std::set<PIRP>* irps = new std::set<PIRP>;
  return *irps;
}

struct Completion {
  std::mutex lock;
  std::condition_variable done;
  bool completed = false;
};

NTSTATUS SignalCompletion(PDEVICE_OBJECT, PIRP, PVOID context) {
  auto* completion = static_cast<Completion*>(context);
  std::lock_guard<std::mutex> guard(completion->lock);
  completion->completed = true;
  completion->done.notify_all();
  return STATUS_MORE_PROCESSING_REQUIRED;
}

PIRP AllocateIrp(CCHAR stackSize) {
  if (stackSize < 1) BugCheck(kPlatformMisuse, "IoAllocateIrp", "an IRP needs a stack location");
  size_t bytes = sizeof(IRP) + static_cast<size_t>(stackSize) * sizeof(IO_STACK_LOCATION);
  auto* irp = static_cast<PIRP>(std::calloc(1, bytes));
  auto* stack = reinterpret_cast<PIO_STACK_LOCATION>(irp + 1);
  irp->Type = 6;
  irp->Size = static_cast<USHORT>(bytes);
  irp->StackCount = stackSize;
  irp->CurrentLocation = static_cast<CHAR>(stackSize + 1);
  irp->Tail.Overlay.CurrentStackLocation = stack + stackSize;  // no location is current until the first call
  std::lock_guard<std::mutex> guard(g_irpLock);
  LiveIrps().insert(irp);
  return irp;
}

NTSTATUS CallAndWait(PDEVICE_OBJECT device, PIRP irp) {
  Completion completion;
  IoSetCompletionRoutine(irp, SignalCompletion, &completion, TRUE, TRUE, TRUE);
  IofCallDriver(device, irp);
  std::unique_lock<std::mutex> guard(completion.lock);
  completion.done.wait(guard, [&] { return completion.completed; });
  return irp->IoStatus.Status;
}

}  // namespace

PDEVICE_OBJECT CreateDeviceObject(PDRIVER_OBJECT driver, size_t extensionBytes, CCHAR stackSize) {
  auto* device = static_cast<PDEVICE_OBJECT>(std::calloc(1, sizeof(DEVICE_OBJECT) + extensionBytes));
  device->Type = 3;
  device->Size = static_cast<USHORT>(sizeof(DEVICE_OBJECT) + extensionBytes);
  device->DriverObject = driver;
  device->StackSize = stackSize;
  device->DeviceExtension = extensionBytes != 0 ? device + 1 : nullptr;
  return device;
}

void DeleteDeviceObject(PDEVICE_OBJECT device) { std::free(device); }

PDEVICE_OBJECT AttachDevice(PDEVICE_OBJECT device, PDEVICE_OBJECT target) {
  PDEVICE_OBJECT top = target;
  while (top->AttachedDevice != nullptr) top = top->AttachedDevice;
  top->AttachedDevice = device;
  device->StackSize = static_cast<CCHAR>(top->StackSize + 1);
  return top;
}

void DetachDevice(PDEVICE_OBJECT lower) { lower->AttachedDevice = nullptr; }

NTSTATUS SendIrpAndWait(PDEVICE_OBJECT device, const IrpRequest& request, ULONG_PTR* information) {
  PIRP irp = AllocateIrp(device->StackSize);
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
  next->Parameters = request.parameters.Parameters;
  next->MajorFunction = request.major;
  next->MinorFunction = request.minor;
  NTSTATUS status = CallAndWait(device, irp);
  if (information != nullptr) *information = irp->IoStatus.Information;
  IoFreeIrp(irp);
  return status;
}

NTSTATUS ForwardIrpAndWait(PDEVICE_OBJECT lower, PIRP irp) {
  PIO_STACK_LOCATION current = IoGetCurrentIrpStackLocation(irp);
  PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
  *next = *current;
  next->CompletionRoutine = nullptr;
  next->Control = 0;
  return CallAndWait(lower, irp);
}

size_t OutstandingIrps() {
  std::lock_guard<std::mutex> guard(g_irpLock);
  return LiveIrps().size();
}

}  // namespace platform

EXTERN_C PIRP IoAllocateIrp(CCHAR stackSize, BOOLEAN chargeQuota) {
  platform::RequireIrqlAtMost(DISPATCH_LEVEL, "IoAllocateIrp");
  if (platform::TakeIrpAllocationFault()) return nullptr;
  return platform::AllocateIrp(stackSize);
}

EXTERN_C void IoFreeIrp(PIRP irp) {
  {
    std::lock_guard<std::mutex> guard(platform::g_irpLock);
    if (platform::LiveIrps().erase(irp) == 0)
      platform::BugCheck(platform::kPlatformMisuse, "IoFreeIrp", "freeing an IRP that is not allocated",
                         reinterpret_cast<uintptr_t>(irp));
  }
  std::free(irp);
}

EXTERN_C NTSTATUS IofCallDriver(PDEVICE_OBJECT device, PIRP irp) {
  platform::RequireIrqlAtMost(DISPATCH_LEVEL, "IofCallDriver");
  if (irp->CurrentLocation <= 1)
    platform::BugCheck(platform::kPlatformMisuse, "IofCallDriver", "the IRP has no stack location left",
                       reinterpret_cast<uintptr_t>(irp));
  irp->CurrentLocation--;
  irp->Tail.Overlay.CurrentStackLocation--;
  PIO_STACK_LOCATION stack = irp->Tail.Overlay.CurrentStackLocation;
  stack->DeviceObject = device;
  PDRIVER_DISPATCH dispatch = device->DriverObject->MajorFunction[stack->MajorFunction];
  if (dispatch == nullptr) {
    irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
    IofCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_INVALID_DEVICE_REQUEST;
  }
  return dispatch(device, irp);
}

EXTERN_C void IofCompleteRequest(PIRP irp, CCHAR) {
  auto* top = reinterpret_cast<PIO_STACK_LOCATION>(irp + 1) + irp->StackCount;
  // Walk up from the current location, calling each completion routine the caller above installed.
  while (irp->Tail.Overlay.CurrentStackLocation < top) {
    PIO_STACK_LOCATION stack = irp->Tail.Overlay.CurrentStackLocation;
    irp->CurrentLocation++;
    irp->Tail.Overlay.CurrentStackLocation++;
    PIO_COMPLETION_ROUTINE routine = stack->CompletionRoutine;
    UCHAR wanted = NT_SUCCESS(irp->IoStatus.Status) ? SL_INVOKE_ON_SUCCESS
                   : irp->Cancel                    ? SL_INVOKE_ON_CANCEL
                                                    : SL_INVOKE_ON_ERROR;
    // The caller above learns whether a driver below returned STATUS_PENDING for the IRP.
    irp->PendingReturned = (stack->Control & SL_PENDING_RETURNED) != 0;
    bool upper = irp->Tail.Overlay.CurrentStackLocation < top;
    if (routine != nullptr && (stack->Control & wanted) != 0) {
      PDEVICE_OBJECT caller = upper ? irp->Tail.Overlay.CurrentStackLocation->DeviceObject : nullptr;
      if (routine(caller, irp, stack->Context) == STATUS_MORE_PROCESSING_REQUIRED) return;
    } else if (irp->PendingReturned && upper) {
      IoMarkIrpPending(irp);
    }
  }
}

EXTERN_C NTSTATUS IoGetDeviceProperty(PDEVICE_OBJECT device, DEVICE_REGISTRY_PROPERTY property, ULONG bufferLength,
                                      PVOID buffer, PULONG resultLength) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "IoGetDeviceProperty");
  platform::DeviceNode* node = platform::NodeOfPhysicalDevice(device);
  if (node == nullptr)
    platform::BugCheck(platform::kPlatformMisuse, "IoGetDeviceProperty", "not a physical device object",
                       reinterpret_cast<uintptr_t>(device));
  if (property != DevicePropertyHardwareID) return STATUS_INVALID_PARAMETER_2;
  platform::PciFunction& board = platform::BoardOf(node);
  std::vector<uint8_t> bytes = board.HardwareIdProperty(platform::NextHardwareIdQuery(node));
  ULONG size = static_cast<ULONG>(bytes.size());
  if (bufferLength < size) {
    if (!board.ReportsFullLengthWhenCut() || buffer == nullptr) {
      *resultLength = size;
      return STATUS_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, bytes.data(), bufferLength);
    *resultLength = size;
    return STATUS_SUCCESS;
  }
  if (size != 0) std::memcpy(buffer, bytes.data(), size);
  *resultLength = size;
  return STATUS_SUCCESS;
}
