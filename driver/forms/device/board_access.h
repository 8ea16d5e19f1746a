// Guarded register access with loss detection, the enable bits' read-modify-write, busy waits on the performance
// counter, and the read of the board's PCI identity through the bus driver.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/performance_counter.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/board_registers.h"
#include "driver/forms/device/device_power.h"
#include "driver/forms/device/pci_identity.h"

namespace forms {

// The family's Device derives from this form and from DevicePower<Device>, and gives it m_pRegisters (the mapped
// register window, null while none is mapped) and m_pKsDevice.
template <class Device>
struct BoardAccess {
  volatile LONG m_bDeviceLost;
  // Serialises the read-modify-write of REG_VIDEO_ENABLE and REG_AUDIO_ENABLE between channel starts and stops of
  // different filters, the power path and teardown.
  KSPIN_LOCK m_EnableLock;

  bool IsLost() const { return LoadShared(m_bDeviceLost) != 0; }

  void MarkDeviceLost() { StoreShared(m_bDeviceLost, 1); }

  ULONG ReadRegister(ULONG offset) {
    if (IsLost()) return reg::kAllOnes;
    Device& device = self();
    // The power state is taken before the read as well as after it: a read that straddles a change between D0 and a
    // low-power state (the board powers down after the driver learns of it, and up before) may meet an unpowered
    // board while the state already or still says D0.
    const bool inD0Before = LoadShared(device.m_dwPowerState) == static_cast<LONG>(kPowerD0);
    if (device.m_pRegisters != nullptr) {
      const ULONG value = RawRead(device.m_pRegisters, offset);
      if (value != reg::kAllOnes) return value;
      // Some registers can hold all ones (the picture controls at their maximum). REG_CONTROL never reads all ones
      // on a board that answers, so it alone tells a vanished board from such a value.
      if (offset != reg::kControl && RawRead(device.m_pRegisters, reg::kControl) != reg::kAllOnes) return value;
    }
    // No window, or a board that does not answer: in D0 that is a board that has gone away.
    if (inD0Before && LoadShared(device.m_dwPowerState) == static_cast<LONG>(kPowerD0)) MarkDeviceLost();
    return reg::kAllOnes;
  }

  void WriteRegister(ULONG offset, ULONG value) {
    PUCHAR registers = self().m_pRegisters;
    if (IsLost() || registers == nullptr) return;
    WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(registers + offset), value);
    KeMemoryBarrier();
  }

  // Sets or clears `bits` of an enable register under m_EnableLock; returns the value it read.
  ULONG UpdateEnableBits(ULONG offset, ULONG bits, bool set) {
    KIRQL irql = KeAcquireSpinLockRaiseToDpc(&m_EnableLock);
    ULONG value = ReadRegister(offset);
    WriteRegister(offset, set ? (value | bits) : (value & ~bits));
    KeReleaseSpinLock(&m_EnableLock, irql);
    return value;
  }

  static void BusyWaitUs(ULONG microseconds) { ::BusyWaitUs(microseconds); }

  // The interrupt routine's claim: false when the board did not raise the interrupt (no interrupt pending in
  // REG_CONTROL, or all ones there from a lost board); else REG_INT_STATUS in `status`, all ones (every bit set) when
  // the board vanished between the two reads.
  bool TakeInterruptStatus(ULONG* status) {
    const ULONG control = ReadRegister(reg::kControl);
    if (control == reg::kAllOnes || (control & reg::kControlInterruptPending) == 0) return false;
    *status = ReadRegister(reg::kIntStatus);
    return true;
  }

  // Every bit read is acknowledged, taken or not: a status bit left set would hold a level-sensitive line asserted
  // and call the routine again at once, for ever. A lost board takes no writes.
  void AcknowledgeInterrupt(ULONG status) { WriteRegister(reg::kIntStatus, status & reg::kIntStatusAckMask); }

  ULONG ReadPciIdDword() { return forms::ReadPciIdDword(self().m_pKsDevice->PhysicalDeviceObject); }
  USHORT ReadPciDeviceId() { return static_cast<USHORT>(ReadPciIdDword() >> 16); }

 private:
  Device& self() { return static_cast<Device&>(*this); }

  static ULONG RawRead(PUCHAR registers, ULONG offset) {
    return READ_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(registers + offset));
  }
};

}  // namespace forms
