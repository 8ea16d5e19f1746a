// Guarded register access with loss detection, busy waits on the performance counter, and PCI configuration reads.
#include "driver/common/performance_counter.h"
#include "driver/common/shared_word.h"
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/device/registers.h"

namespace family1 {
namespace {

ULONG RawRead(PUCHAR registers, ULONG offset) {
  return READ_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(registers + offset));
}

NTSTATUS ConfigIrpCompletion(PDEVICE_OBJECT device, PIRP irp, PVOID context) {
  KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
  return STATUS_MORE_PROCESSING_REQUIRED;
}

}  // namespace

bool Device::IsLost() const { return LoadShared(m_bDeviceLost) != 0; }

void Device::MarkDeviceLost() { StoreShared(m_bDeviceLost, 1); }

ULONG Device::ReadRegister(ULONG offset) {
  if (IsLost()) return reg::kAllOnes;
  // The power state is taken before the read as well as after it: a read that straddles a change between D0 and a
  // low-power state (the board powers down after the driver learns of it, and up before) may meet an unpowered
  // board while the state already or still says D0.
  const bool inD0Before = LoadShared(m_dwPowerState) == static_cast<LONG>(kPowerD0);
  if (m_pRegisters != nullptr) {
    const ULONG value = RawRead(m_pRegisters, offset);
    if (value != reg::kAllOnes) return value;
    // Some registers can hold all ones (the picture controls at their maximum). REG_CONTROL never reads all ones on
    // a board that answers, so it alone tells a vanished board from such a value.
    if (offset != reg::kControl && RawRead(m_pRegisters, reg::kControl) != reg::kAllOnes) return value;
  }
  // No window, or a board that does not answer: in D0 that is a board that has gone away.
  if (inD0Before && LoadShared(m_dwPowerState) == static_cast<LONG>(kPowerD0)) MarkDeviceLost();
  return reg::kAllOnes;
}

void Device::WriteRegister(ULONG offset, ULONG value) {
  if (IsLost() || m_pRegisters == nullptr) return;
  WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(m_pRegisters + offset), value);
  KeMemoryBarrier();
}

ULONG Device::UpdateEnableBits(ULONG offset, ULONG bits, bool set) {
  KIRQL irql = KeAcquireSpinLockRaiseToDpc(&m_EnableLock);
  ULONG value = ReadRegister(offset);
  WriteRegister(offset, set ? (value | bits) : (value & ~bits));
  KeReleaseSpinLock(&m_EnableLock, irql);
  return value;
}

void Device::BusyWaitUs(ULONG microseconds) {
  LARGE_INTEGER frequency;
  const LONGLONG startCount = KeQueryPerformanceCounter(&frequency).QuadPart;
  if (microseconds == 0) return;
  const LONGLONG start = CounterTo100ns(startCount, frequency.QuadPart);
  const LONGLONG wait = 10LL * microseconds;
  while (CounterTo100ns(KeQueryPerformanceCounter(nullptr).QuadPart, frequency.QuadPart) - start < wait) {
  }
}

ULONG Device::ReadPciIdDword() {
  ULONG dword = 0;
  PDEVICE_OBJECT pdo = m_pKsDevice->PhysicalDeviceObject;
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
  IoSetCompletionRoutine(irp, ConfigIrpCompletion, &done, TRUE, TRUE, TRUE);
  if (IoCallDriver(pdo, irp) == STATUS_PENDING) KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
  IoFreeIrp(irp);
  return dword;  // the request's status is not looked at: a failed read leaves 0
}

USHORT Device::ReadPciDeviceId() { return static_cast<USHORT>(ReadPciIdDword() >> 16); }

}  // namespace family1
