// Taking a board into service: the resources it is started with (its register window, a DMA adapter, its interrupt),
// the start sequence from them to a running polling thread, and the release of each resource, which a family's
// teardown calls in its own order.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/device/board_registers.h"
#include "driver/common/shared_word.h"

namespace forms {

// The family's Device derives from this form and gives it m_pKsDevice and ReadRegister, and for the start sequence
// its own steps: GetHardWare(), AllocDmaBuffers(), m_bHardwareInitialized with InitHardware(forced),
// CreateFilterFactories(), FreeFilterFactories(), StartKSThread() and m_bThreadStarted. It may also give
// void OnBoardIdentified(): what the family does at every start once the board is identified, before its DMA memory
// is taken; nothing it does can fail the start. `InterruptService` is the family's interrupt routine; it is called
// with the Device as its context.
template <class Device, PKSERVICE_ROUTINE InterruptService>
struct DeviceResources {
  PDMA_ADAPTER m_pDmaAdapter;
  ULONG m_nMapRegisters;
  PKINTERRUPT m_pInterrupt;
  ULONG m_nRegistersLength;
  PUCHAR m_pRegisters;
  ULONG m_bInterruptShared;
  ULONG m_bRegistersMapped;

  // The body of Start. A failure leaves what was taken so far in the Device, for the family's teardown to release.
  NTSTATUS StartDevice(PIRP irp) {
    DbgPrint("[VYX]Version:6.2\n");
    m_bRegistersMapped = 0;
    NTSTATUS status =
        TakeResources(IoGetCurrentIrpStackLocation(irp)->Parameters.StartDevice.AllocatedResourcesTranslated);
    if (!NT_SUCCESS(status)) return status;
    Device& device = self();
    if (device.ReadRegister(reg::kControl) == reg::kAllOnes) return STATUS_DEVICE_CONFIGURATION_ERROR;
    device.GetHardWare();
    if constexpr (requires { device.OnBoardIdentified(); }) device.OnBoardIdentified();
    if (!NT_SUCCESS(device.AllocDmaBuffers())) return STATUS_UNSUCCESSFUL;
    if (!LoadShared(device.m_bHardwareInitialized)) device.InitHardware(false);
    if (device.m_pKsDevice->Started) return STATUS_SUCCESS;  // the factories and the thread of the earlier start remain
    status = device.CreateFilterFactories();
    if (!NT_SUCCESS(status)) {
      device.FreeFilterFactories();
      return status;
    }
    if (!device.m_bThreadStarted) {
      status = device.StartKSThread();
      if (!NT_SUCCESS(status)) {
        DbgPrint("StartKSThread fail");
        return status;
      }
      device.m_bThreadStarted = 1;
    }
    return STATUS_SUCCESS;
  }

  // Maps the first memory resource of the start request's translated list as the register window, gets the DMA
  // adapter and connects the first interrupt resource. A failure leaves what was taken so far in place for the
  // release calls.
  NTSTATUS TakeResources(PCM_RESOURCE_LIST translated) {
    if (translated == nullptr || translated->Count == 0 || translated->List[0].PartialResourceList.Count == 0)
      return STATUS_DEVICE_CONFIGURATION_ERROR;
    const CM_PARTIAL_RESOURCE_LIST& list = translated->List[0].PartialResourceList;

    // The register window is mapped before the interrupt is connected, so the interrupt routine never runs against
    // a missing window, whatever order the resources come in.
    const CM_PARTIAL_RESOURCE_DESCRIPTOR* memory = nullptr;
    const CM_PARTIAL_RESOURCE_DESCRIPTOR* interrupt = nullptr;
    for (ULONG i = 0; i < list.Count; ++i) {
      const CM_PARTIAL_RESOURCE_DESCRIPTOR& d = list.PartialDescriptors[i];
      if (d.Type == CmResourceTypeMemory && memory == nullptr) memory = &d;
      if (d.Type == CmResourceTypeInterrupt && interrupt == nullptr) interrupt = &d;
    }
    if (memory != nullptr) {
      m_pRegisters = static_cast<PUCHAR>(MmMapIoSpace(memory->u.Memory.Start, memory->u.Memory.Length, MmNonCached));
      m_nRegistersLength = memory->u.Memory.Length;
      m_bRegistersMapped = m_pRegisters != nullptr ? 1 : 0;
    }
    if (interrupt != nullptr && m_pRegisters != nullptr) {
      const NTSTATUS status = TakeAdapterAndInterrupt(*interrupt);
      if (!NT_SUCCESS(status)) return status;
    }
    if (memory != nullptr && m_pRegisters == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
    if (m_pInterrupt == nullptr || memory == nullptr) return STATUS_DEVICE_CONFIGURATION_ERROR;
    return STATUS_SUCCESS;
  }

  // After this returns the interrupt routine no longer starts; DPCs it queued may still run.
  void DisconnectInterrupt() {
    if (m_pInterrupt == nullptr) return;
    IoDisconnectInterrupt(m_pInterrupt);
    m_pInterrupt = nullptr;
  }

  // Only once the board's common buffers are freed: they belong to the adapter.
  void ReleaseDmaAdapter() {
    if (m_pDmaAdapter == nullptr) return;
    m_pDmaAdapter->DmaOperations->PutDmaAdapter(m_pDmaAdapter);
    m_pDmaAdapter = nullptr;
  }

  // Register accesses after this are skipped (the window pointer is the guard the register access reads).
  void UnmapRegisters() {
    if (m_pRegisters != nullptr) {
      MmUnmapIoSpace(m_pRegisters, m_nRegistersLength);
      m_pRegisters = nullptr;
    }
    m_bRegistersMapped = 0;
  }

 private:
  // REG_CONTROL reads all ones from a board that does not answer (the same register on every family's board).

  // A bus-master adapter with 64-bit addressing and no scatter/gather (the board is given contiguous blocks), then
  // the interrupt with the Device as its context, synchronised at its own level.
  NTSTATUS TakeAdapterAndInterrupt(const CM_PARTIAL_RESOURCE_DESCRIPTOR& interrupt) {
    const KIRQL irql = static_cast<KIRQL>(interrupt.u.Interrupt.Level);
    const KINTERRUPT_MODE mode = interrupt.Flags == CM_RESOURCE_INTERRUPT_LATCHED ? Latched : LevelSensitive;
    m_bInterruptShared = interrupt.ShareDisposition == CmResourceShareShared ? 1 : 0;

    DEVICE_DESCRIPTION description;
    RtlZeroMemory(&description, sizeof description);
    description.Version = DEVICE_DESCRIPTION_VERSION;
    description.Master = TRUE;
    description.ScatterGather = FALSE;
    description.Dma32BitAddresses = TRUE;
    description.Dma64BitAddresses = TRUE;
    description.DmaChannel = 0xFFFFFFFF;
    description.InterfaceType = PCIBus;
    description.DmaWidth = Width64Bits;
    description.MaximumLength = 0xFFFFFFFF;
    ULONG mapRegisters = 0;
    m_pDmaAdapter = IoGetDmaAdapter(self().m_pKsDevice->PhysicalDeviceObject, &description, &mapRegisters);
    if (m_pDmaAdapter == nullptr || mapRegisters == 0) {
      DbgPrint("[ZR]IoGetDmaAdapter Fail\n");
      return STATUS_DEVICE_CONFIGURATION_ERROR;
    }
    m_nMapRegisters = mapRegisters;

    PKINTERRUPT connected = nullptr;
    const NTSTATUS status =
        IoConnectInterrupt(&connected, InterruptService, &self(), nullptr, interrupt.u.Interrupt.Vector, irql, irql,
                           mode, m_bInterruptShared != 0, interrupt.u.Interrupt.Affinity, FALSE);
    if (!NT_SUCCESS(status)) {
      DbgPrint("[ZR]Didn't IoConnectInterrupt\n");
      return STATUS_DEVICE_CONFIGURATION_ERROR;
    }
    m_pInterrupt = connected;
    return STATUS_SUCCESS;
  }

  Device& self() { return static_cast<Device&>(*this); }
};

}  // namespace forms
