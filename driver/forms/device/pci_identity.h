// The first dword of a board's PCI configuration space (vendor ID low, device ID high), read through the bus driver
// below the board's device with a configuration-read request.
#pragma once

#include "driver/common/kernel.h"

namespace forms {

namespace pci_identity {
inline NTSTATUS ConfigReadDone(PDEVICE_OBJECT, PIRP, PVOID context) {
  KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
  return STATUS_MORE_PROCESSING_REQUIRED;
}
}  // namespace pci_identity

// 0 when the request cannot be made or fails: its status is not looked at, and a failed read leaves the 0.
inline ULONG ReadPciIdDword(PDEVICE_OBJECT pdo) {
  ULONG dword = 0;
  PIRP irp = IoAllocateIrp(pdo->StackSize, FALSE);
  if (irp == nullptr) return 0;
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  KEVENT done;
  KeInitializeEvent(&done, NotificationEvent, FALSE);
  PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
  next->MajorFunction = IRP_MJ_PNP;
  next->MinorFunction = IRP_MN_READ_CONFIG;
  next->Parameters.ReadWriteConfig.WhichSpace = PCI_WHICHSPACE_CONFIG;
  next->Parameters.ReadWriteConfig.Buffer = &dword;
  next->Parameters.ReadWriteConfig.Offset = 0;
  next->Parameters.ReadWriteConfig.Length = sizeof(dword);
  IoSetCompletionRoutine(irp, pci_identity::ConfigReadDone, &done, TRUE, TRUE, TRUE);
  if (IoCallDriver(pdo, irp) == STATUS_PENDING) KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
  IoFreeIrp(irp);
  return dword;
}

}  // namespace forms
