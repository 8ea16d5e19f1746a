// DMA memory laid out in channel pairs: one common buffer per pair of video channels, channel 2k's area in its first
// half and channel 2k+1's in its second, each half ending in its channel's audio area; their allocation and release,
// and the programming of the pair's address window, the channels' DMA addresses and part lengths.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/device/board_registers.h"
#include "driver/forms/device/windowed_common_buffer.h"

namespace forms {

// What the family's description gives the pairs: kDmaBlocks channel areas (two per pair buffer, at most four pairs,
// one address window each) of kDmaBlockSize bytes, the size identification stores in m_nDmaBlockSize; the last
// kAudioAreaSize bytes of area c are audio channel c's area, or there are no audio areas when it is 0.
template <class Desc>
concept ChannelPairPlan =
    requires {
      ULONG{Desc::kDmaBlocks};
      ULONG{Desc::kDmaBlockSize};
      ULONG{Desc::kAudioAreaSize};
      ULONG{Desc::kAudioChannels};
    } && Desc::kDmaBlocks % 2 == 0 && Desc::kDmaBlocks <= 8 && Desc::kAudioAreaSize < Desc::kDmaBlockSize &&
    (Desc::kAudioAreaSize == 0 || Desc::kDmaBlocks <= Desc::kAudioChannels);

// The members carry the names of DmaBlocks', so that the part delivery (FrameBlock, PartLengthOfBlock), the audio
// delivery and the life cycle read either layout: m_pbyVideoBuffer[c] is channel c's area. The family's Device
// derives from this form (through DmaLayoutOf) and from BoardAccess<Device>, and gives it:
// - m_pDmaAdapter;
// - ULONG PartLengthOfBlock(c): the length in bytes of the first part the board writes into channel c's area;
// - ULONG InterruptEnableMask(): the REG_INT_ENABLE value;
// - ReportPcieLink(): reads and shows the link the board trained to, after the addresses are programmed.
template <ChannelPairPlan Desc, class Device>
struct ChannelPairDma {
  static constexpr ULONG kPairs = Desc::kDmaBlocks / 2;

  PHYSICAL_ADDRESS m_PairBufferPhys[kPairs];  // the bus address of each pair's buffer
  PHYSICAL_ADDRESS m_AudioPhys[Desc::kAudioChannels];
  ULONG m_dwVideoBuffer[Desc::kDmaBlocks];  // low and high 32 bits of each channel area's bus address
  ULONG m_dwVideoHighBuffer[Desc::kDmaBlocks];
  ULONG m_dwAudioBuffer[Desc::kAudioChannels];
  ULONG m_dwAudioHighBuffer[Desc::kAudioChannels];
  PUCHAR m_pbyVideoBuffer[Desc::kDmaBlocks];  // channel c's area; the pair buffer itself for an even c
  PUCHAR m_pbyAudioBuffer[Desc::kAudioChannels];
  ULONG m_bDmaAllocated;
  ULONG m_nDmaBlocks;     // channel areas, two per pair buffer
  ULONG m_nDmaBlockSize;  // bytes of one channel area: half a pair buffer

  // One buffer of 2 x m_nDmaBlockSize inside one window per pair whose first channel 2k < m_nDmaBlocks, logged per
  // channel; STATUS_UNSUCCESSFUL, with "m_pbyVideoBuffer[2k] mem Allocate Fail" logged and nothing kept, when a
  // pair's buffer cannot be had.
  NTSTATUS AllocDmaBuffers() {
    Device& device = self();
    if (m_bDmaAllocated) FreeDmaBuffers();
    PDMA_ADAPTER adapter = device.m_pDmaAdapter;
    for (ULONG k = 0; k < kPairs && 2 * k < m_nDmaBlocks; ++k) {
      const ULONG c = 2 * k;
      PHYSICAL_ADDRESS bus{};
      PVOID buffer = adapter != nullptr ? AllocWindowedCommonBuffer(adapter, 2 * m_nDmaBlockSize, &bus) : nullptr;
      if (buffer == nullptr) {
        DbgPrint("m_pbyVideoBuffer[%d] mem Allocate Fail ************\n", c);
        m_bDmaAllocated = 1;
        FreeDmaBuffers();
        return STATUS_UNSUCCESSFUL;
      }
      m_PairBufferPhys[k] = bus;
      for (ULONG half = 0; half < 2; ++half) {
        PHYSICAL_ADDRESS area;
        area.QuadPart = bus.QuadPart + half * m_nDmaBlockSize;
        PlaceChannelArea(c + half, static_cast<PUCHAR>(buffer) + half * m_nDmaBlockSize, area);
      }
    }
    m_bDmaAllocated = 1;
    return STATUS_SUCCESS;
  }

  void FreeDmaBuffers() {
    if (!m_bDmaAllocated) return;
    PDMA_ADAPTER adapter = self().m_pDmaAdapter;
    for (ULONG k = 0; k < kPairs; ++k) {
      const ULONG c = 2 * k;
      if (m_pbyVideoBuffer[c] == nullptr) continue;
      if (adapter != nullptr)
        adapter->DmaOperations->FreeCommonBuffer(adapter, 2 * m_nDmaBlockSize, m_PairBufferPhys[k],
                                                 m_pbyVideoBuffer[c], FALSE);
      for (ULONG ch = c; ch < c + 2; ++ch) {
        m_pbyVideoBuffer[ch] = nullptr;
        if constexpr (Desc::kAudioAreaSize > 0) m_pbyAudioBuffer[ch] = nullptr;
      }
    }
    m_bDmaAllocated = 0;
  }

  // Pair k is reached through window k: a pair without a buffer never moves the others' windows. Every write is read
  // back; the read-backs are logged and feed the loss detection.
  void ProgramDmaAddresses() {
    Device& device = self();
    for (ULONG k = 0; k < kPairs; ++k) {
      const ULONG c = 2 * k;
      if (m_pbyVideoBuffer[c] == nullptr) continue;
      device.WriteRegister(reg::PhyAddrHigh(k), m_dwVideoHighBuffer[c]);
      device.WriteRegister(reg::PhyAddrLow(k), m_dwVideoBuffer[c] & kWindowBaseMask);
      const ULONG high = device.ReadRegister(reg::PhyAddrHigh(k));
      const ULONG low = device.ReadRegister(reg::PhyAddrLow(k));
      DbgPrint("[ZR]Video:[%d] PhyAddr_A_High=%X  PhyAddr_A_Low=0x%X\n", c, high, low);
      for (ULONG ch = c; ch < c + 2; ++ch) {
        const ULONG length = device.PartLengthOfBlock(ch) / 16;
        device.WriteRegister(reg::VideoDmaAddr(ch), DeviceAddress(k, m_dwVideoBuffer[ch]));
        device.WriteRegister(reg::PartLength(ch), length);
        const ULONG address = device.ReadRegister(reg::VideoDmaAddr(ch));
        const ULONG programmed = device.ReadRegister(reg::PartLength(ch));
        DbgPrint("[Kestra]Video:[%d] :BUF1=%X  BUF2=%X ?=%X\n", ch, address, programmed, length);
      }
      if constexpr (Desc::kAudioAreaSize > 0) {
        for (ULONG ch = c; ch < c + 2; ++ch) {
          device.WriteRegister(reg::AudioDmaAddr(ch), DeviceAddress(k, m_dwAudioBuffer[ch]));
          device.ReadRegister(reg::AudioDmaAddr(ch));
        }
      }
    }
    device.WriteRegister(reg::kIntEnable, device.InterruptEnableMask());
    device.ReportPcieLink();
  }

 private:
  static constexpr ULONG kWindowBaseMask = 0xE0000000;  // 512 MiB-aligned window base
  static constexpr ULONG kWindowOffsetMask = 0x1FFFFFFF;

  Device& self() { return static_cast<Device&>(*this); }

  // The device address of a buffer of pair k: the pair's window plus the offset in it.
  static ULONG DeviceAddress(ULONG k, ULONG busLow) { return ((k + 1) << 29) + (busLow & kWindowOffsetMask); }

  // Channel c's area at `area` (virtual) and `bus`, and its audio area at the area's end; both logged.
  void PlaceChannelArea(ULONG c, PUCHAR area, PHYSICAL_ADDRESS bus) {
    m_pbyVideoBuffer[c] = area;
    m_dwVideoBuffer[c] = bus.LowPart;
    m_dwVideoHighBuffer[c] = static_cast<ULONG>(bus.HighPart);
    if constexpr (Desc::kAudioAreaSize > 0) {
      m_pbyAudioBuffer[c] = area + m_nDmaBlockSize - Desc::kAudioAreaSize;
      m_AudioPhys[c].QuadPart = bus.QuadPart + m_nDmaBlockSize - Desc::kAudioAreaSize;
      m_dwAudioBuffer[c] = m_AudioPhys[c].LowPart;
      m_dwAudioHighBuffer[c] = static_cast<ULONG>(m_AudioPhys[c].HighPart);
    }
    // The virtual address is shown by its low 32 bits.
    DbgPrint("[ZR]Mem Video::m_pbyVideoBuffer[%d] = %x\n", c, static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(area)));
    DbgPrint("[ZR]Mem Video::m_dwVideoBuffer[%d] = %x\n", c, m_dwVideoBuffer[c]);
    DbgPrint("[ZR]Mem Video::m_dwVideoHighBuffer[%d] = %x\n", c, m_dwVideoHighBuffer[c]);
  }
};

}  // namespace forms
