// IRPs down a device stack: the bus answers configuration reads, and the property protocol asks for the size first.
#include <gtest/gtest.h>

#include <ntddk.h>
#include <ks.h>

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
  platform::Machine machine(RecordingDriverEntry);
  sim::Board board(sim::PciIdentity{0x1E7B, 0x1106, 0, 1});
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

TEST(DeviceProperty, SizeQueryThenRead) {
  platform::Machine machine(RecordingDriverEntry);
  sim::Board board(sim::PciIdentity{0x1E7B, 0x1106, 0x00011E7B, 2});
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
