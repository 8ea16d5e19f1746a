// DMA memory laid out in channel pairs: one common buffer per pair of video channels, channel 2k's area in its first
// half and channel 2k+1's in its second, each half ending in its channel's audio area; their allocation and release,
// and the programming of the pair's address window, the channels' DMA addresses and part lengths.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/device/board_registers.h"
#include "driver/forms/device/windowed_common_buffer.h"

namespace forms {

// How the pairs' addresses are programmed and logged: channel by channel, each channel's DMA address and part length
// read back and logged on their own line (family 6), or pair by pair, both channels' lengths logged as they are
// written and the pair's four registers read back on one line (the older generation's boards).
enum class PairProgramming { kChannelByChannel, kPairByPair };

// What the family's description gives the pairs: kDmaBlocks channel areas (two per pair buffer, at most four pairs,
// one address window each) of kDmaBlockSize bytes, the size identification stores in m_nDmaBlockSize; the last
// kAudioAreaSize bytes of area c are audio channel c's area, or there are no audio areas when it is 0. A description
// may name kPairProgramming (kChannelByChannel when it does not) and kPlacementAttempts: with it, a pair buffer that
// does not end below its window's end is given back and another one taken, up to that many times (each logged);
// without it, a buffer across a window boundary is replaced once (AllocWindowedCommonBuffer).
template <class Desc>
concept ChannelPairPlan =
    requires {
      ULONG{Desc::kDmaBlocks};
      ULONG{Desc::kDmaBlockSize};
      ULONG{Desc::kAudioAreaSize};
    } && Desc::kDmaBlocks % 2 == 0 && Desc::kDmaBlocks <= 8 && Desc::kAudioAreaSize < Desc::kDmaBlockSize &&
    (Desc::kAudioAreaSize == 0 || Desc::kDmaBlocks <= Desc::kAudioChannels);

template <class Desc>
constexpr PairProgramming PairProgrammingOf() {
  if constexpr (requires { PairProgramming{Desc::kPairProgramming}; })
    return Desc::kPairProgramming;
  else
    return PairProgramming::kChannelByChannel;
}

template <class Desc>
constexpr ULONG PlacementAttemptsOf() {
  if constexpr (requires { ULONG{Desc::kPlacementAttempts}; })
    return Desc::kPlacementAttempts;
  else
    return 0;
}

// Each channel's audio area at the end of its half, where the description gives one.
template <class Desc, bool = (Desc::kAudioAreaSize > 0)>
struct PairAudioAreas {
  PHYSICAL_ADDRESS m_AudioPhys[Desc::kAudioChannels];
  ULONG m_dwAudioBuffer[Desc::kAudioChannels];
  ULONG m_dwAudioHighBuffer[Desc::kAudioChannels];
  PUCHAR m_pbyAudioBuffer[Desc::kAudioChannels];
};

template <class Desc>
struct PairAudioAreas<Desc, false> {};

// The members carry the names of DmaBlocks', so that the part delivery (FrameBlock, PartLengthOfBlock), the audio
// delivery and the life cycle read either layout: m_pbyVideoBuffer[c] is channel c's area. The family's Device
// derives from this form (through DmaLayoutOf) and from BoardAccess<Device>, and gives it:
// - m_pDmaAdapter;
// - ULONG PartLengthOfBlock(c): the length in bytes of the first part the board writes into channel c's area;
// - ULONG InterruptEnableMask(): the REG_INT_ENABLE value;
// - ReportPcieLink(): reads and shows the link the board trained to, after the addresses are programmed.
template <ChannelPairPlan Desc, class Device>
struct ChannelPairDma : PairAudioAreas<Desc> {
  static constexpr ULONG kPairs = Desc::kDmaBlocks / 2;

  PHYSICAL_ADDRESS m_PairBufferPhys[kPairs];  // the bus address of each pair's buffer
  ULONG m_dwVideoBuffer[Desc::kDmaBlocks];  // low and high 32 bits of each channel area's bus address
  ULONG m_dwVideoHighBuffer[Desc::kDmaBlocks];
  PUCHAR m_pbyVideoBuffer[Desc::kDmaBlocks];  // channel c's area; the pair buffer itself for an even c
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
      PVOID buffer = adapter != nullptr ? AllocPairBuffer(adapter, &bus) : nullptr;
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
        if constexpr (Desc::kAudioAreaSize > 0) this->m_pbyAudioBuffer[ch] = nullptr;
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
      if constexpr (PairProgrammingOf<Desc>() == PairProgramming::kPairByPair)
        ProgramPairChannels(k);
      else
        ProgramEachChannel(k);
      if constexpr (Desc::kAudioAreaSize > 0) {
        for (ULONG ch = c; ch < c + 2; ++ch) {
          device.WriteRegister(reg::AudioDmaAddr(ch), DeviceAddress(k, this->m_dwAudioBuffer[ch]));
          device.ReadRegister(reg::AudioDmaAddr(ch));
        }
      }
    }
    device.WriteRegister(reg::kIntEnable, device.InterruptEnableMask());
    device.ReportPcieLink();
  }

 private:
  static constexpr ULONG kWindowBytes = 0x20000000;  // 512 MiB
  static constexpr ULONG kWindowBaseMask = 0xE0000000;  // 512 MiB-aligned window base
  static constexpr ULONG kWindowOffsetMask = 0x1FFFFFFF;

  Device& self() { return static_cast<Device&>(*this); }

  // A buffer for one pair inside one window, its bus address in *bus; null when none can be had.
  PVOID AllocPairBuffer(PDMA_ADAPTER adapter, PHYSICAL_ADDRESS* bus) {
    const ULONG bytes = 2 * m_nDmaBlockSize;
    if constexpr (PlacementAttemptsOf<Desc>() == 0) {
      return AllocWindowedCommonBuffer(adapter, bytes, bus);
    } else {
      for (ULONG attempt = 0; attempt < PlacementAttemptsOf<Desc>(); ++attempt) {
        PVOID buffer = adapter->DmaOperations->AllocateCommonBuffer(adapter, bytes, bus, FALSE);
        // Bytes left between the buffer's end and its window's end; a buffer reaching the end is given back too.
        const LONG margin = static_cast<LONG>(kWindowBytes - bytes - (bus->LowPart & kWindowOffsetMask));
        if (buffer == nullptr || margin > 0) return buffer;
        DbgPrint("Kestra:GetVideoPhyContiguousMemory  %d \n", margin);
        adapter->DmaOperations->FreeCommonBuffer(adapter, bytes, *bus, buffer, FALSE);
      }
      return nullptr;
    }
  }

  // Channel by channel: the DMA address and part length of each, read back and logged.
  void ProgramEachChannel(ULONG k) {
    Device& device = self();
    for (ULONG ch = 2 * k; ch < 2 * k + 2; ++ch) {
      const ULONG length = device.PartLengthOfBlock(ch) / 16;
      device.WriteRegister(reg::VideoDmaAddr(ch), DeviceAddress(k, m_dwVideoBuffer[ch]));
      device.WriteRegister(reg::PartLength(ch), length);
      const ULONG address = device.ReadRegister(reg::VideoDmaAddr(ch));
      const ULONG programmed = device.ReadRegister(reg::PartLength(ch));
      DbgPrint("[Kestra]Video:[%d] :BUF1=%X  BUF2=%X ?=%X\n", ch, address, programmed, length);
    }
  }

  // Pair by pair: both channels' addresses and part lengths, each length logged as it is written, then the four
  // registers read back on one line.
  void ProgramPairChannels(ULONG k) {
    Device& device = self();
    const ULONG c = 2 * k;
    const ULONG firstLength = device.PartLengthOfBlock(c) / 16;
    const ULONG secondLength = device.PartLengthOfBlock(c + 1) / 16;
    device.WriteRegister(reg::VideoDmaAddr(c), DeviceAddress(k, m_dwVideoBuffer[c]));
    DbgPrint("[ZR]1-halfframeLength =%X \n", firstLength);
    device.WriteRegister(reg::PartLength(c), firstLength);
    device.WriteRegister(reg::VideoDmaAddr(c + 1), DeviceAddress(k, m_dwVideoBuffer[c + 1]));
    DbgPrint("[ZR]2-halfframeLength =%X \n", secondLength);
    device.WriteRegister(reg::PartLength(c + 1), secondLength);
    const ULONG address1 = device.ReadRegister(reg::VideoDmaAddr(c));
    const ULONG length1 = device.ReadRegister(reg::PartLength(c));
    const ULONG address2 = device.ReadRegister(reg::VideoDmaAddr(c + 1));
    const ULONG length2 = device.ReadRegister(reg::PartLength(c + 1));
    DbgPrint("[ZR]1-Tarvane [X64]BUF[%d]:BUF1=%X  BUF2=%X BUF3=%X  BUF4=%X \n", c, address1, length1, address2,
             length2);
  }

  // The device address of a buffer of pair k: the pair's window plus the offset in it.
  static ULONG DeviceAddress(ULONG k, ULONG busLow) { return ((k + 1) << 29) + (busLow & kWindowOffsetMask); }

  // Channel c's area at `area` (virtual) and `bus`, and its audio area at the area's end; both logged.
  void PlaceChannelArea(ULONG c, PUCHAR area, PHYSICAL_ADDRESS bus) {
    m_pbyVideoBuffer[c] = area;
    m_dwVideoBuffer[c] = bus.LowPart;
    m_dwVideoHighBuffer[c] = static_cast<ULONG>(bus.HighPart);
    if constexpr (Desc::kAudioAreaSize > 0) {
      this->m_pbyAudioBuffer[c] = area + m_nDmaBlockSize - Desc::kAudioAreaSize;
      this->m_AudioPhys[c].QuadPart = bus.QuadPart + m_nDmaBlockSize - Desc::kAudioAreaSize;
      this->m_dwAudioBuffer[c] = this->m_AudioPhys[c].LowPart;
      this->m_dwAudioHighBuffer[c] = static_cast<ULONG>(this->m_AudioPhys[c].HighPart);
    }
    // The virtual address is shown by its low 32 bits; the older generation's boards log the bus address only.
    if constexpr (PairProgrammingOf<Desc>() == PairProgramming::kChannelByChannel)
      DbgPrint("[ZR]Mem Video::m_pbyVideoBuffer[%d] = %x\n", c, static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(area)));
    DbgPrint("[ZR]Mem Video::m_dwVideoBuffer[%d] = %x\n", c, m_dwVideoBuffer[c]);
    DbgPrint("[ZR]Mem Video::m_dwVideoHighBuffer[%d] = %x\n", c, m_dwVideoHighBuffer[c]);
  }
};

}  // namespace forms
