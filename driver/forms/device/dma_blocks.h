// The board's DMA blocks: their allocation and release, the audio areas at their ends, and the programming of the
// address windows, DMA addresses and part lengths through which the board reaches them.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/device/board_registers.h"
#include "driver/forms/device/client_slots.h"
#include "driver/forms/device/windowed_common_buffer.h"

namespace forms {

// What the family's description gives the blocks: kDmaBlocks blocks of kDmaBlockSize bytes (the sizes the family's
// identification stores in m_nDmaBlocks and m_nDmaBlockSize); the last kAudioAreaSize bytes of block i are audio
// channel i's area, and the last kLineInAreaSize bytes of block 0 are the line-in's (audio channel kLineInIndex). A
// board without audio channels still keeps the last kAudioAreaSize bytes of each block as the board's audio reserve,
// whose address it is given, and has no line-in area.
template <class Desc>
concept AudioAreaPlan =
    requires {
      ULONG{Desc::kLineInAreaSize};
      ULONG{Desc::kLineInIndex};
      ULONG{Desc::kAudioChannels};
    } && Desc::kDmaBlocks <= Desc::kAudioChannels && Desc::kLineInIndex < Desc::kAudioChannels &&
    Desc::kLineInAreaSize < Desc::kDmaBlockSize;

template <class Desc>
concept DmaBlockPlan =
    requires {
      ULONG{Desc::kDmaBlocks};
      ULONG{Desc::kDmaBlockSize};
      ULONG{Desc::kAudioAreaSize};
    } && Desc::kAudioAreaSize < Desc::kDmaBlockSize && (!HasAudioChannels<Desc>() || AudioAreaPlan<Desc>);

// The audio areas the blocks place: one per audio channel, or on a board without, the reserve of each block.
template <class Desc>
constexpr ULONG AudioAreasOf() {
  if constexpr (HasAudioChannels<Desc>())
    return Desc::kAudioChannels;
  else
    return Desc::kDmaBlocks;
}

// The family's Device derives from this form and from BoardAccess<Device>, and gives it:
// - m_pDmaAdapter and m_nLineIn;
// - ULONG PartLengthOfBlock(i): the length in bytes of the part the board writes into block i, read as each frame
//   begins;
// - ULONG InterruptEnableMask(): the REG_INT_ENABLE value, the interrupt sources the family takes;
// - ReportPcieLink(): reads and shows the link the board trained to, after the addresses are programmed.
template <DmaBlockPlan Desc, class Device>
struct DmaBlocks {
  PHYSICAL_ADDRESS m_DmaBlockPhys[Desc::kDmaBlocks];
  PHYSICAL_ADDRESS m_AudioPhys[AudioAreasOf<Desc>()];
  ULONG m_dwVideoBuffer[Desc::kDmaBlocks];
  ULONG m_dwVideoHighBuffer[Desc::kDmaBlocks];
  ULONG m_dwAudioBuffer[AudioAreasOf<Desc>()];
  ULONG m_dwAudioHighBuffer[AudioAreasOf<Desc>()];
  PUCHAR m_pbyVideoBuffer[Desc::kDmaBlocks];
  PUCHAR m_pbyAudioBuffer[AudioAreasOf<Desc>()];
  ULONG m_bDmaAllocated;
  ULONG m_nDmaBlocks;
  ULONG m_nDmaBlockSize;

  NTSTATUS AllocDmaBuffers() {
    Device& device = self();
    if (m_bDmaAllocated) FreeDmaBuffers();
    PDMA_ADAPTER adapter = device.m_pDmaAdapter;
    for (ULONG i = 0; i < m_nDmaBlocks; ++i) {
      PHYSICAL_ADDRESS bus{};
      PVOID block = adapter != nullptr ? AllocWindowedCommonBuffer(adapter, m_nDmaBlockSize, &bus) : nullptr;
      if (block == nullptr) {
        DbgPrint("m_pbyVideoBuffer[%d] mem Allocate Fail ************\n", i);
        m_bDmaAllocated = 1;
        FreeDmaBuffers();
        return STATUS_UNSUCCESSFUL;
      }
      m_pbyVideoBuffer[i] = static_cast<PUCHAR>(block);
      m_DmaBlockPhys[i] = bus;
      m_dwVideoBuffer[i] = bus.LowPart;
      m_dwVideoHighBuffer[i] = static_cast<ULONG>(bus.HighPart);
      PlaceAudioArea(i, i, Desc::kAudioAreaSize);
      if constexpr (HasAudioChannels<Desc>()) {
        if (i == 0 && device.m_nLineIn > 0) PlaceAudioArea(Desc::kLineInIndex, 0, Desc::kLineInAreaSize);
      }
    }
    m_bDmaAllocated = 1;
    return STATUS_SUCCESS;
  }

  void FreeDmaBuffers() {
    if (!m_bDmaAllocated) return;
    PDMA_ADAPTER adapter = self().m_pDmaAdapter;
    for (ULONG i = 0; i < Desc::kDmaBlocks; ++i) {
      if (m_pbyVideoBuffer[i] == nullptr) continue;
      if (adapter != nullptr)
        adapter->DmaOperations->FreeCommonBuffer(adapter, m_nDmaBlockSize, m_DmaBlockPhys[i], m_pbyVideoBuffer[i],
                                                 FALSE);
      m_pbyVideoBuffer[i] = nullptr;
      m_pbyAudioBuffer[i] = nullptr;
      if constexpr (HasAudioChannels<Desc>()) {
        if (i == 0) m_pbyAudioBuffer[Desc::kLineInIndex] = nullptr;
      }
    }
    m_bDmaAllocated = 0;
  }

  // Each allocated block gets the next address window; the board then addresses the block, its part and its audio
  // area through it. Every write is read back: the read-backs only feed the loss detection.
  void ProgramDmaAddresses() {
    Device& device = self();
    ULONG window = 0;
    for (ULONG i = 0; i < m_nDmaBlocks; ++i) {
      if (m_pbyVideoBuffer[i] != nullptr) {
        device.WriteRegister(reg::PhyAddrHigh(window), m_dwVideoHighBuffer[i]);
        device.WriteRegister(reg::PhyAddrLow(window), m_dwVideoBuffer[i] & kWindowBaseMask);
        device.ReadRegister(reg::PhyAddrHigh(window));
        device.ReadRegister(reg::PhyAddrLow(window));
        device.WriteRegister(reg::VideoDmaAddr(i), DeviceAddress(i, m_dwVideoBuffer[i]));
        device.WriteRegister(reg::PartLength(i), device.PartLengthOfBlock(i) / 16);
        device.ReadRegister(reg::VideoDmaAddr(i));
        device.ReadRegister(reg::PartLength(i));
        ++window;
      }
      if (m_pbyAudioBuffer[i] != nullptr) {
        device.WriteRegister(reg::AudioDmaAddr(i), DeviceAddress(i, m_dwAudioBuffer[i]));
        device.ReadRegister(reg::AudioDmaAddr(i));
      }
      if constexpr (HasAudioChannels<Desc>()) {
        if (i == 0 && device.m_nLineIn > 0 && m_pbyAudioBuffer[Desc::kLineInIndex] != nullptr) {
          device.WriteRegister(reg::kLineInDmaAddr,
                               kLineInDeviceWindow + (m_dwAudioBuffer[Desc::kLineInIndex] & kWindowOffsetMask));
          device.ReadRegister(reg::kLineInDmaAddr);
        }
      }
    }
    device.WriteRegister(reg::kIntEnable, device.InterruptEnableMask());
    device.ReportPcieLink();
  }

 private:
  static constexpr ULONG kWindowBaseMask = 0xE0000000;  // 512 MiB-aligned window base
  static constexpr ULONG kWindowOffsetMask = 0x1FFFFFFF;
  static constexpr ULONG kLineInDeviceWindow = 0x20000000;  // the line-in area is reached through window 0

  Device& self() { return static_cast<Device&>(*this); }

  // The device address of a buffer inside DMA block `block`: the block's window plus the offset in it.
  static ULONG DeviceAddress(ULONG block, ULONG busLow) { return ((block + 1) << 29) + (busLow & kWindowOffsetMask); }

  // Audio channel a's area: the last `size` bytes of block i.
  void PlaceAudioArea(ULONG a, ULONG i, ULONG size) {
    m_pbyAudioBuffer[a] = m_pbyVideoBuffer[i] + m_nDmaBlockSize - size;
    m_AudioPhys[a].QuadPart = m_DmaBlockPhys[i].QuadPart + m_nDmaBlockSize - size;
    m_dwAudioBuffer[a] = m_AudioPhys[a].LowPart;
    m_dwAudioHighBuffer[a] = static_cast<ULONG>(m_AudioPhys[a].HighPart);
  }
};

}  // namespace forms
