// The stand-in's PnP manager and PCI bus driver.
#include "platform/kernel/pnp_manager.h"

#include <cstring>
#include <string>

#include "ks.h"
#include "platform/kernel/bugcheck.h"
#include "platform/kernel/dma_memory.h"
#include "platform/kernel/fault_knobs.h"
#include "platform/kernel/interrupt_lines.h"
#include "platform/kernel/io.h"
#include "platform/kernel/pci_slot.h"
#include "platform/kernel/pending_checks.h"
#include "platform/kernel/pool.h"
#include "platform/kernel/system_threads.h"
#include "platform/kernel/work_queue.h"
#include "platform/ks/ks_device.h"

namespace platform {

struct DeviceNode {
  PciFunction* board = nullptr;
  std::unique_ptr<PciSlot> bus;  // the bus services the board is connected to
  PDEVICE_OBJECT pdo = nullptr;
  NTSTATUS addStatus = STATUS_UNSUCCESSFUL;
  bool started = false;
  bool removed = false;
  unsigned hardwareIdQueries = 0;
  unsigned slot = 0;
  // Resource lists handed to Start; they live as long as the node, as the PnP manager's do.
  std::vector<uint8_t> rawResources, translatedResources;
};

namespace {

Machine* g_machine = nullptr;

// The PCI bus driver owns every physical device object.
DRIVER_OBJECT g_pciBusDriver{};

// Copies configuration space into the request's buffer; the IRP's status and information say how it went.
NTSTATUS ReadConfiguration(PciFunction& board, PIRP irp) {
  auto& read = IoGetCurrentIrpStackLocation(irp)->Parameters.ReadWriteConfig;
  if (read.WhichSpace != PCI_WHICHSPACE_CONFIG || read.Buffer == nullptr || read.Offset > 256 ||
      read.Length > 256 - read.Offset)
    return STATUS_INVALID_PARAMETER;
  auto* out = static_cast<uint8_t*>(read.Buffer);
  for (ULONG i = 0; i < read.Length; ++i) {
    ULONG offset = read.Offset + i;
    out[i] = static_cast<uint8_t>(board.ReadConfigDword(offset & ~3u) >> (8 * (offset & 3)));
  }
  irp->IoStatus.Information = read.Length;
  return STATUS_SUCCESS;
}

NTSTATUS PciBusDispatchPnp(PDEVICE_OBJECT device, PIRP irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  NTSTATUS status = STATUS_SUCCESS;
  if (stack->MinorFunction == IRP_MN_READ_CONFIG) {
    PciFunction& board = BoardOf(static_cast<DeviceNode*>(device->PlatformNode));
    if (ConfigurationReadsPend()) {
      // Answered later from a worker thread, so callers take their wait-for-completion path.
      IoMarkIrpPending(irp);
      QueueSystemWork(nullptr, nullptr, [&board, irp] {
        irp->IoStatus.Status = ReadConfiguration(board, irp);
        IofCompleteRequest(irp, IO_NO_INCREMENT);
      }, "IRP_MN_READ_CONFIG");
      return STATUS_PENDING;
    }
    status = ReadConfiguration(board, irp);
  } else if (stack->MinorFunction != IRP_MN_START_DEVICE && stack->MinorFunction != IRP_MN_STOP_DEVICE &&
             stack->MinorFunction != IRP_MN_QUERY_STOP_DEVICE && stack->MinorFunction != IRP_MN_QUERY_REMOVE_DEVICE &&
             stack->MinorFunction != IRP_MN_REMOVE_DEVICE && stack->MinorFunction != IRP_MN_SURPRISE_REMOVAL &&
             stack->MinorFunction != IRP_MN_CANCEL_REMOVE_DEVICE && stack->MinorFunction != IRP_MN_CANCEL_STOP_DEVICE) {
    status = irp->IoStatus.Status;  // not ours: leave the status as it came
  }
  irp->IoStatus.Status = status;
  IofCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

// The bus puts the board into the device power state the function driver passed down.
NTSTATUS PciBusDispatchPower(PDEVICE_OBJECT device, PIRP irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  if (stack->MinorFunction == IRP_MN_SET_POWER && stack->Parameters.Power.Type == DevicePowerState)
    BoardOf(static_cast<DeviceNode*>(device->PlatformNode))
        .PowerStateChanged(stack->Parameters.Power.State.DeviceState);
  irp->IoStatus.Status = STATUS_SUCCESS;
  IofCompleteRequest(irp, IO_NO_INCREMENT);
  return STATUS_SUCCESS;
}

// A CM_RESOURCE_LIST with one full descriptor holding the BAR and the interrupt in the board's order.
std::vector<uint8_t> BuildResourceList(const PciResources& r, bool translated, unsigned slot) {
  CM_PARTIAL_RESOURCE_DESCRIPTOR memory{};
  memory.Type = CmResourceTypeMemory;
  memory.ShareDisposition = CmResourceShareDeviceExclusive;
  memory.Flags = CM_RESOURCE_MEMORY_READ_WRITE;
  memory.u.Memory.Start.QuadPart = static_cast<LONGLONG>(r.barAddress);
  memory.u.Memory.Length = r.barLength;
  CM_PARTIAL_RESOURCE_DESCRIPTOR interrupt{};
  interrupt.Type = CmResourceTypeInterrupt;
  interrupt.ShareDisposition = r.interruptShared ? CmResourceShareShared : CmResourceShareDeviceExclusive;
  interrupt.Flags = r.interruptLatched ? CM_RESOURCE_INTERRUPT_LATCHED : CM_RESOURCE_INTERRUPT_LEVEL_SENSITIVE;
  // The raw list names the bus interrupt line; the translated one the system vector and its device IRQL.
  interrupt.u.Interrupt.Level = translated ? static_cast<USHORT>(r.interruptLevel) : static_cast<USHORT>(r.interruptVector);
  interrupt.u.Interrupt.Vector = translated ? SystemVectorOfLine(r.interruptVector) : r.interruptVector;
  interrupt.u.Interrupt.Affinity = 1;

  std::vector<uint8_t> bytes(sizeof(CM_RESOURCE_LIST) + sizeof(CM_PARTIAL_RESOURCE_DESCRIPTOR));
  auto* list = reinterpret_cast<PCM_RESOURCE_LIST>(bytes.data());
  list->Count = 1;
  list->List[0].InterfaceType = PCIBus;
  list->List[0].BusNumber = slot;
  list->List[0].PartialResourceList.Version = 1;
  list->List[0].PartialResourceList.Revision = 1;
  list->List[0].PartialResourceList.Count = 2;
  CM_PARTIAL_RESOURCE_DESCRIPTOR* d = list->List[0].PartialResourceList.PartialDescriptors;
  d[0] = r.interruptListedFirst ? interrupt : memory;
  d[1] = r.interruptListedFirst ? memory : interrupt;
  return bytes;
}

}  // namespace

DeviceNode* NodeOfPhysicalDevice(PDEVICE_OBJECT device) {
  if (device == nullptr || device->DriverObject != &g_pciBusDriver) return nullptr;
  return static_cast<DeviceNode*>(device->PlatformNode);
}

PciFunction& BoardOf(DeviceNode* node) { return *node->board; }

unsigned NextHardwareIdQuery(DeviceNode* node) { return node->hardwareIdQueries++; }

Machine::Machine(PDRIVER_INITIALIZE driverEntry) {
  if (g_machine != nullptr) BugCheck(kPlatformMisuse, "Machine", "only one emulated machine may run at a time");
  g_machine = this;
  g_pciBusDriver.MajorFunction[IRP_MJ_PNP] = PciBusDispatchPnp;
  g_pciBusDriver.MajorFunction[IRP_MJ_POWER] = PciBusDispatchPower;
  driver_.Type = 4;
  driver_.Size = sizeof(DRIVER_OBJECT);
  driver_.DriverExtension = &driverExtension_;
  driverExtension_.DriverObject = &driver_;
  static WCHAR registryPath[] = L"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\ostrel";
  UNICODE_STRING path;
  RtlInitUnicodeString(&path, registryPath);
  PoolOwnerScope charge(&driver_);
  driverEntryStatus_ = driverEntry(&driver_, &path);
}

Machine::~Machine() {
  for (auto& node : nodes_) {
    if (IsPresent(node.get())) Remove(node.get());
  }
  CheckNothingPendingFor(&driver_, "the driver unloads");
  if (RunningSystemThreads() != 0)
    BugCheck(kDriverUnloadedWithoutCancellingPendingOperations, "DriverUnload",
             "system threads of the driver are still running", RunningSystemThreads());
  std::vector<PoolBlock> left = OutstandingPool();
  if (!left.empty()) {
    std::string what = "the driver unloads still holding pool: " + DescribePool(left);
    BugCheck(kDriverVerifierDetectedViolation, "DriverUnload", what.c_str(), 0x62, left.size());
  }
  if (OutstandingIrps() != 0)
    BugCheck(kDriverUnloadedWithoutCancellingPendingOperations, "DriverUnload", "IRPs were allocated and never freed",
             OutstandingIrps());
  for (auto& node : nodes_) {
    node->board->Connect(nullptr);
    node->bus.reset();
    ResetInterruptCounters(node.get());
    DeleteDeviceObject(node->pdo);
  }
  // Quarantined DMA memory is legitimate until here; what is left is listed, not a stop.
  ReportAndReleaseDmaLeftovers();
  ClearFaultKnobs();
  g_machine = nullptr;
}

DeviceNode* Machine::Plug(PciFunction& board) {
  auto node = std::make_unique<DeviceNode>();
  node->board = &board;
  node->slot = static_cast<unsigned>(nodes_.size());
  node->pdo = CreateDeviceObject(&g_pciBusDriver, 0, 1);
  node->pdo->PlatformNode = node.get();
  DeviceNode* raw = node.get();
  nodes_.push_back(std::move(node));
  ResetInterruptCounters(raw);
  raw->bus = std::make_unique<PciSlot>(raw, board);
  raw->bus->AssignResources(board.Resources());
  board.Connect(raw->bus.get());
  if (driverEntryStatus_ < 0 || driverExtension_.AddDevice == nullptr) {
    raw->addStatus = STATUS_NO_SUCH_DEVICE;
    return raw;
  }
  {
    PoolOwnerScope charge(raw);
    raw->addStatus = driverExtension_.AddDevice(&driver_, raw->pdo);
  }
  if (!NT_SUCCESS(raw->addStatus)) CheckNodePoolReturned(raw, "a failed Add");
  return raw;
}

NTSTATUS Machine::AddStatus(DeviceNode* node) const { return node->addStatus; }

NTSTATUS Machine::SendPnp(DeviceNode* node, UCHAR minor, const IO_STACK_LOCATION* parameters) {
  if (node->pdo->AttachedDevice == nullptr) return STATUS_NO_SUCH_DEVICE;
  IrpRequest request;
  request.major = IRP_MJ_PNP;
  request.minor = minor;
  if (parameters != nullptr) request.parameters = *parameters;
  PoolOwnerScope charge(node);
  return SendIrpAndWait(node->pdo->AttachedDevice, request);
}

NTSTATUS Machine::Start(DeviceNode* node) {
  if (!IsPresent(node) || !NT_SUCCESS(node->addStatus)) return STATUS_NO_SUCH_DEVICE;
  PciResources resources = node->board->Resources();
  node->bus->AssignResources(resources);
  node->rawResources = BuildResourceList(resources, false, node->slot);
  node->translatedResources = BuildResourceList(resources, true, node->slot);
  IO_STACK_LOCATION parameters{};
  parameters.Parameters.StartDevice.AllocatedResources = reinterpret_cast<PCM_RESOURCE_LIST>(node->rawResources.data());
  parameters.Parameters.StartDevice.AllocatedResourcesTranslated =
      reinterpret_cast<PCM_RESOURCE_LIST>(node->translatedResources.data());
  NTSTATUS status = SendPnp(node, IRP_MN_START_DEVICE, &parameters);
  node->started = NT_SUCCESS(status);
  if (!node->started) Remove(node);
  return status;
}

NTSTATUS Machine::QueryRemove(DeviceNode* node) { return SendPnp(node, IRP_MN_QUERY_REMOVE_DEVICE); }

NTSTATUS Machine::Stop(DeviceNode* node) {
  NTSTATUS status = SendPnp(node, IRP_MN_QUERY_STOP_DEVICE);
  if (!NT_SUCCESS(status)) {
    SendPnp(node, IRP_MN_CANCEL_STOP_DEVICE);
    return status;
  }
  status = SendPnp(node, IRP_MN_STOP_DEVICE);
  node->started = false;
  return status;
}

void Machine::SurpriseRemove(DeviceNode* node) {
  SendPnp(node, IRP_MN_SURPRISE_REMOVAL);
  node->started = false;
}

void Machine::Remove(DeviceNode* node) {
  if (!IsPresent(node)) BugCheck(kPlatformMisuse, "Machine::Remove", "the device is not present");
  if (NT_SUCCESS(node->addStatus)) SendPnp(node, IRP_MN_REMOVE_DEVICE);
  node->started = false;
  node->removed = true;
  node->bus->Release();
  CheckNothingPendingFor(node, "Remove");
  CheckNodePoolReturned(node, "Remove");
}

void Machine::SetPower(DeviceNode* node, DEVICE_POWER_STATE state) {
  if (node->pdo->AttachedDevice == nullptr) return;
  IrpRequest request;
  request.major = IRP_MJ_POWER;
  request.minor = IRP_MN_SET_POWER;
  request.parameters.Parameters.Power.Type = DevicePowerState;
  request.parameters.Parameters.Power.State.DeviceState = state;
  PoolOwnerScope charge(node);
  SendIrpAndWait(node->pdo->AttachedDevice, request);
}

PKSDEVICE Machine::KsDeviceOf(DeviceNode* node) const {
  if (!IsPresent(node) || node->pdo->AttachedDevice == nullptr) return nullptr;
  return KsDeviceOfFunctionalDevice(node->pdo->AttachedDevice);
}

PDEVICE_OBJECT Machine::PhysicalDeviceOf(DeviceNode* node) const { return node->pdo; }
bool Machine::IsStarted(DeviceNode* node) const { return node->started; }
bool Machine::IsPresent(DeviceNode* node) const { return !node->removed; }

void Machine::CheckNodePoolReturned(DeviceNode* node, const char* when) {
  std::vector<PoolBlock> left = OutstandingPoolOf(node);
  if (left.empty()) return;
  std::string what = std::string("pool allocated for the device is still held after ") + when + ": " + DescribePool(left);
  BugCheck(kDriverVerifierDetectedViolation, "PnP", what.c_str(), 0x62, left.size());
}

}  // namespace platform
