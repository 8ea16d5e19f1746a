// IRPs down a device stack: configuration reads (from Add, answered at once or later) and device properties.
#include <gtest/gtest.h>

#include <ntddk.h>
#include <ks.h>

#include "platform/kernel/fault_knobs.h"
#include "platform/kernel/pnp_manager.h"
#include "sim/board.h"
#include "tests/support/recording_dispatch.h"

namespace {

const KSDEVICE_DESCRIPTOR kDescriptor = {.Dispatch = &testing_support::kRecordingDispatch,
                                         .Version = KSDEVICE_DESCRIPTOR_VERSION};

NTSTATUS RecordingDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING path) {
  return KsInitializeDriver(driver, path, &kDescriptor);
}

struct Done {
  bool completed = false;
};

NTSTATUS OnComplete(PDEVICE_OBJECT, PIRP, PVOID context) {
  static_cast<Done*>(context)->completed = true;
  return STATUS_MORE_PROCESSING_REQUIRED;
}

TEST(IrpStack, ConfigurationReadCompletesThroughTheCallersRoutine) {
  testing_support::ResetRecorded();
  sim::Board board(sim::PciIdentity{0x1E7B, 0x1106, 0, 1});
  platform::Machine machine(RecordingDriverEntry);
  platform::DeviceNode* node = machine.Plug(board);
  PDEVICE_OBJECT pdo = machine.PhysicalDeviceOf(node);

  PIRP irp = IoAllocateIrp(pdo->StackSize, FALSE);
  ASSERT_NE(irp, nullptr);
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  ULONG dword = 0;
  PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
  next->MajorFunction = IRP_MJ_PNP;
  next->MinorFunction = IRP_MN_READ_CONFIG;
  next->Parameters.ReadWriteConfig.WhichSpace = PCI_WHICHSPACE_CONFIG;
  next->Parameters.ReadWriteConfig.Buffer = &dword;
  next->Parameters.ReadWriteConfig.Offset = 0;
  next->Parameters.ReadWriteConfig.Length = 4;
  Done done;
  IoSetCompletionRoutine(irp, OnComplete, &done, TRUE, TRUE, TRUE);
  IoCallDriver(pdo, irp);
  EXPECT_TRUE(done.completed);
  EXPECT_EQ(irp->IoStatus.Status, STATUS_SUCCESS);
  EXPECT_EQ(dword, 0x11061E7Bu);
  IoFreeIrp(irp);
}

// The configuration read a function driver makes from its Add: an IRP of its own, a completion routine that sets
// an event, and a wait on that event when the bus pends the request.
NTSTATUS SetEventAndKeep(PDEVICE_OBJECT, PIRP, PVOID event) {
  KeSetEvent(static_cast<PKEVENT>(event), IO_NO_INCREMENT, FALSE);
  return STATUS_MORE_PROCESSING_REQUIRED;
}

struct ConfigRead {
  ULONG dword = 0;
  NTSTATUS callStatus = STATUS_UNSUCCESSFUL;
  bool irpAllocated = false;
};
ConfigRead g_configRead;

NTSTATUS ReadConfigFromAdd(PKSDEVICE device) {
  PDEVICE_OBJECT pdo = device->PhysicalDeviceObject;
  PIRP irp = IoAllocateIrp(pdo->StackSize, FALSE);
  g_configRead.irpAllocated = irp != nullptr;
  if (irp == nullptr) return STATUS_SUCCESS;
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  KEVENT done;
  KeInitializeEvent(&done, NotificationEvent, FALSE);
  PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
  next->MajorFunction = IRP_MJ_PNP;
  next->MinorFunction = IRP_MN_READ_CONFIG;
  next->Parameters.ReadWriteConfig.WhichSpace = PCI_WHICHSPACE_CONFIG;
  next->Parameters.ReadWriteConfig.Buffer = &g_configRead.dword;
  next->Parameters.ReadWriteConfig.Offset = 0;
  next->Parameters.ReadWriteConfig.Length = 4;
  IoSetCompletionRoutine(irp, SetEventAndKeep, &done, TRUE, TRUE, TRUE);
  g_configRead.callStatus = IoCallDriver(pdo, irp);
  if (g_configRead.callStatus == STATUS_PENDING) KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
  IoFreeIrp(irp);
  return STATUS_SUCCESS;
}

const KSDEVICE_DISPATCH kConfigReadingDispatch = {.Add = ReadConfigFromAdd};
const KSDEVICE_DESCRIPTOR kConfigReadingDescriptor = {.Dispatch = &kConfigReadingDispatch,
                                                      .Version = KSDEVICE_DESCRIPTOR_VERSION};

NTSTATUS ConfigReadingDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING path) {
  return KsInitializeDriver(driver, path, &kConfigReadingDescriptor);
}

TEST(IrpStack, ConfigurationReadWorksFromAddWhetherTheBusAnswersAtOnceOrLater) {
  for (bool pend : {false, true}) {
    SCOPED_TRACE(pend ? "pending" : "at once");
    g_configRead = ConfigRead{};
    sim::Board board(sim::PciIdentity{0x1E7B, 0x1106, 0, 1});
    platform::Machine machine(ConfigReadingDriverEntry);
    platform::PendConfigurationReads(pend);
    machine.Plug(board);
    EXPECT_EQ(g_configRead.callStatus, pend ? STATUS_PENDING : STATUS_SUCCESS);
    EXPECT_EQ(g_configRead.dword, 0x11061E7Bu);
  }
}

TEST(IrpStack, AnIrpThatCannotBeAllocatedLeavesTheReadUndone) {
  g_configRead = ConfigRead{};
  sim::Board board(sim::PciIdentity{0x1E7B, 0x1106, 0, 1});
  platform::Machine machine(ConfigReadingDriverEntry);
  platform::FailNextIrpAllocations(1);
  machine.Plug(board);
  EXPECT_FALSE(g_configRead.irpAllocated);
  EXPECT_EQ(g_configRead.dword, 0u);
}

TEST(DeviceProperty, SizeQueryThenRead) {
  sim::Board board(sim::PciIdentity{0x1E7B, 0x1106, 0x00011E7B, 2});
  platform::Machine machine(RecordingDriverEntry);
  PDEVICE_OBJECT pdo = machine.PhysicalDeviceOf(machine.Plug(board));
  ULONG size = 0;
  ASSERT_EQ(IoGetDeviceProperty(pdo, DevicePropertyHardwareID, 0, nullptr, &size), STATUS_BUFFER_TOO_SMALL);
  std::vector<char16_t> ids(size / 2);
  ULONG returned = 0;
  ASSERT_EQ(IoGetDeviceProperty(pdo, DevicePropertyHardwareID, size, ids.data(), &returned), STATUS_SUCCESS);
  EXPECT_EQ(returned, size);
  EXPECT_EQ(std::u16string(ids.data()), u"PCI\\VEN_1E7B&DEV_1106&SUBSYS_00011E7B&REV_02");
  EXPECT_EQ(ids.back(), 0);
  EXPECT_EQ(ids[ids.size() - 2], 0);  // the list's closing empty string
}

}  // namespace
