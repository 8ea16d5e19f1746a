// The channel-pair DMA form over test descriptions of two pairs each, with audio areas at the ends of the halves,
// without, and as the older generation programs and places them, on the stand-in's DMA adapter: the areas and audio
// areas of both halves, a window per pair, the registers and log lines of the programming, and pair buffers the
// allocator places across a window boundary.
#include <gtest/gtest.h>

#include <ntddk.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "driver/forms/device/channel_pair_dma.h"
#include "driver/forms/device/dma_layout.h"
#include "driver/forms/device/pcie_link.h"
#include "platform/kernel/debug_log.h"
#include "platform/kernel/dma_memory.h"
#include "platform/kernel/pnp_manager.h"
#include "tests/platform/test_board.h"

namespace {

constexpr ULONG kHalf = 0x20000;
constexpr ULONG kAudioArea = 0x3000;

struct PairFamily {
  static constexpr ULONG kAudioChannels = 5;
  static constexpr ULONG kDmaBlocks = 4;  // two pairs
  static constexpr ULONG kDmaBlockSize = kHalf;
  static constexpr ULONG kAudioAreaSize = kAudioArea;
  static constexpr bool kChannelPairs = true;
};

// As the pair form's later families take it: no audio areas in the halves.
struct SilentPairFamily {
  static constexpr ULONG kDmaBlocks = 4;
  static constexpr ULONG kDmaBlockSize = kHalf;
  static constexpr ULONG kAudioAreaSize = 0;
};

// As the older generation's boards take it: pair by pair, and a pair buffer that does not end below its window's end
// given back and taken again, up to three times here.
struct OlderPairFamily {
  static constexpr ULONG kDmaBlocks = 4;
  static constexpr ULONG kDmaBlockSize = kHalf;
  static constexpr ULONG kAudioAreaSize = 0;
  static constexpr forms::PairProgramming kPairProgramming = forms::PairProgramming::kPairByPair;
  static constexpr ULONG kPlacementAttempts = 3;
};

constexpr ULONG kInterruptMask = 0xFFFF;

// A device of a pair description whose registers are a map; the link is reported by the shared form.
template <class Family>
struct PairDevice : forms::ChannelPairDma<Family, PairDevice<Family>>, forms::PcieLink<PairDevice<Family>> {
  PDMA_ADAPTER m_pDmaAdapter = nullptr;
  std::map<ULONG, ULONG> registers;

  ULONG ReadRegister(ULONG offset) { return registers[offset]; }
  void WriteRegister(ULONG offset, ULONG value) { registers[offset] = value; }
  // Each channel's first part has a length of its own, so that a length programmed for the wrong channel shows.
  ULONG PartLengthOfBlock(ULONG c) { return 0x1000 * (c + 3); }
  ULONG InterruptEnableMask() { return kInterruptMask; }
};

static_assert(std::is_same_v<forms::DmaLayoutOf<PairFamily, PairDevice<PairFamily>>,
                             forms::ChannelPairDma<PairFamily, PairDevice<PairFamily>>>);

std::string Format(const char* format, ULONG a, ULONG b = 0, ULONG c = 0, ULONG d = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(a), static_cast<unsigned>(b),
                static_cast<unsigned>(c), static_cast<unsigned>(d));
  return text;
}

std::vector<std::string> LinesWith(const std::vector<std::string>& prefixes) {
  std::vector<std::string> lines;
  for (const std::string& line : platform::DebugLogLines())
    for (const std::string& prefix : prefixes)
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  return lines;
}

bool CrossesWindow(const platform::CommonBufferInfo& buffer) {
  return buffer.busAddress >> 29 != (buffer.busAddress + buffer.bytes - 1) >> 29;
}

class PairDma : public ::testing::Test {
 protected:
  void SetUp() override {
    DEVICE_DESCRIPTION description{};
    description.Version = DEVICE_DESCRIPTION_VERSION;
    description.Master = TRUE;
    description.Dma32BitAddresses = TRUE;
    description.Dma64BitAddresses = TRUE;
    description.DmaChannel = 0xFFFFFFFF;
    description.InterfaceType = PCIBus;
    description.DmaWidth = Width64Bits;
    description.MaximumLength = 0xFFFFFFFF;
    ULONG mapRegisters = 0;
    adapter_ = IoGetDmaAdapter(machine_.PhysicalDeviceOf(node_), &description, &mapRegisters);
    ASSERT_NE(adapter_, nullptr);
    platform::ClearDebugLog();
  }
  void TearDown() override { adapter_->DmaOperations->PutDmaAdapter(adapter_); }

  template <class Family>
  std::unique_ptr<PairDevice<Family>> NewDevice() {
    auto device = std::make_unique<PairDevice<Family>>();
    device->m_pDmaAdapter = adapter_;
    device->m_nDmaBlocks = Family::kDmaBlocks;
    device->m_nDmaBlockSize = Family::kDmaBlockSize;
    return device;
  }

  platform_test::TestBoard board_{{.barAddress = 0xE0000000}};
  platform::Machine machine_{platform_test::BareDriverEntry};
  platform::DeviceNode* node_ = machine_.Plug(board_);
  PDMA_ADAPTER adapter_ = nullptr;
};

// Pair 0 above 4 GiB, pair 1 below: channel 2k's area is the buffer's first half and 2k+1's its second, each ending
// in its channel's audio area; pair k is reached through window k, each channel at its own device address with its
// own first-part length; the allocation and programming log lines per channel, in order.
TEST_F(PairDma, BothHalvesOfEachPairAreChannelAreasReachedThroughThePairsWindow) {
  constexpr uint64_t kBus[2] = {0x163400000ull, 0x0A000000ull};
  platform::PlaceNextCommonBufferAt(kBus[0]);
  platform::PlaceNextCommonBufferAt(kBus[1]);
  auto device = NewDevice<PairFamily>();
  ASSERT_EQ(device->AllocDmaBuffers(), STATUS_SUCCESS);
  ASSERT_EQ(platform::LiveCommonBuffers().size(), 2u);
  for (const platform::CommonBufferInfo& buffer : platform::LiveCommonBuffers()) EXPECT_EQ(buffer.bytes, 2 * kHalf);

  std::vector<std::string> expectedLog;
  for (ULONG c = 0; c < 4; ++c) {
    SCOPED_TRACE("channel " + std::to_string(c));
    const uint64_t bus = kBus[c / 2] + (c % 2) * kHalf;
    EXPECT_EQ(device->m_pbyVideoBuffer[c], device->m_pbyVideoBuffer[c & ~1u] + (c % 2) * kHalf);
    EXPECT_EQ(device->m_dwVideoBuffer[c], static_cast<ULONG>(bus));
    EXPECT_EQ(device->m_dwVideoHighBuffer[c], static_cast<ULONG>(bus >> 32));
    EXPECT_EQ(device->m_pbyAudioBuffer[c], device->m_pbyVideoBuffer[c] + kHalf - kAudioArea);
    EXPECT_EQ(static_cast<uint64_t>(device->m_AudioPhys[c].QuadPart), bus + kHalf - kAudioArea);
    EXPECT_EQ(device->m_dwAudioBuffer[c], static_cast<ULONG>(bus + kHalf - kAudioArea));
    EXPECT_EQ(device->m_dwAudioHighBuffer[c], static_cast<ULONG>(bus >> 32));
    const ULONG virtualLow = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(device->m_pbyVideoBuffer[c]));
    expectedLog.push_back(Format("[ZR]Mem Video::m_pbyVideoBuffer[%d] = %x", c, virtualLow));
    expectedLog.push_back(Format("[ZR]Mem Video::m_dwVideoBuffer[%d] = %x", c, static_cast<ULONG>(bus)));
    expectedLog.push_back(Format("[ZR]Mem Video::m_dwVideoHighBuffer[%d] = %x", c, static_cast<ULONG>(bus >> 32)));
  }
  EXPECT_EQ(device->m_pbyAudioBuffer[4], nullptr) << "an audio channel without a video channel has no area";

  device->ProgramDmaAddresses();
  std::map<ULONG, ULONG>& reg = device->registers;
  for (ULONG k = 0; k < 2; ++k) {
    SCOPED_TRACE("pair " + std::to_string(k));
    EXPECT_EQ(reg[forms::reg::PhyAddrHigh(k)], static_cast<ULONG>(kBus[k] >> 32));
    EXPECT_EQ(reg[forms::reg::PhyAddrLow(k)], static_cast<ULONG>(kBus[k]) & 0xE0000000);
    expectedLog.push_back(Format("[ZR]Video:[%d] PhyAddr_A_High=%X  PhyAddr_A_Low=0x%X", 2 * k,
                                 static_cast<ULONG>(kBus[k] >> 32), static_cast<ULONG>(kBus[k]) & 0xE0000000));
    for (ULONG c = 2 * k; c < 2 * k + 2; ++c) {
      const ULONG window = (k + 1) << 29;
      const ULONG offset = static_cast<ULONG>(kBus[k] + (c % 2) * kHalf) & 0x1FFFFFFF;
      EXPECT_EQ(reg[forms::reg::VideoDmaAddr(c)], window + offset) << "channel " << c;
      EXPECT_EQ(reg[forms::reg::PartLength(c)], 0x100 * (c + 3)) << "channel " << c;
      EXPECT_EQ(reg[forms::reg::AudioDmaAddr(c)], window + offset + kHalf - kAudioArea) << "channel " << c;
      expectedLog.push_back(
          Format("[Kestra]Video:[%d] :BUF1=%X  BUF2=%X ?=%X", c, window + offset, 0x100 * (c + 3), 0x100 * (c + 3)));
    }
  }
  EXPECT_EQ(reg.count(forms::reg::PhyAddrHigh(2)), 0u) << "two pairs, two windows";
  EXPECT_EQ(reg.count(forms::reg::AudioDmaAddr(4)), 0u);
  EXPECT_EQ(reg[forms::reg::kIntEnable], kInterruptMask);
  EXPECT_EQ(LinesWith({"[ZR]Mem Video::", "[ZR]Video:[", "[Kestra]Video:["}), expectedLog);
  EXPECT_TRUE(platform::DebugLogContains("[ZR]1 CTL PCIE-X"));

  device->FreeDmaBuffers();
  EXPECT_TRUE(platform::LiveCommonBuffers().empty());
  EXPECT_EQ(device->m_bDmaAllocated, 0u);
  for (ULONG c = 0; c < 4; ++c) {
    EXPECT_EQ(device->m_pbyVideoBuffer[c], nullptr);
    EXPECT_EQ(device->m_pbyAudioBuffer[c], nullptr);
  }
}

// Without audio areas the halves are whole channel areas and no audio DMA address is programmed; an identification
// that names fewer areas than the description allocates only the pairs they need.
TEST_F(PairDma, WithoutAudioAreasOnlyVideoIsProgrammedAndOnlyThePairsInUseAreAllocated) {
  auto device = NewDevice<SilentPairFamily>();
  ASSERT_EQ(device->AllocDmaBuffers(), STATUS_SUCCESS);
  EXPECT_EQ(platform::LiveCommonBuffers().size(), 2u);
  device->ProgramDmaAddresses();
  for (ULONG c = 0; c < 4; ++c) EXPECT_EQ(device->registers.count(forms::reg::AudioDmaAddr(c)), 0u) << c;
  EXPECT_EQ(device->registers[forms::reg::VideoDmaAddr(3)] >> 29, 2u) << "channel 3 through window 1";
  device->FreeDmaBuffers();

  device->m_nDmaBlocks = 2;
  ASSERT_EQ(device->AllocDmaBuffers(), STATUS_SUCCESS);
  EXPECT_EQ(platform::LiveCommonBuffers().size(), 1u);
  EXPECT_EQ(device->m_pbyVideoBuffer[2], nullptr);
  device->FreeDmaBuffers();
  EXPECT_TRUE(platform::LiveCommonBuffers().empty());
}

// The second pair's buffer first lands across a 512 MiB boundary: it is replaced by one inside a window and both of
// its halves lie in that buffer. When the replacement crosses too, the allocation fails with the first channel of
// the pair in the log line, and neither pair's buffer is kept.
TEST_F(PairDma, APairBufferAcrossAWindowBoundaryIsReplacedAndTwoCrossingsFailWithNothingKept) {
  constexpr uint64_t kFirst = 0x08000000ull;
  constexpr uint64_t kCrossing = 0x20000000ull - 0x1000;
  {
    SCOPED_TRACE("one crossing");
    platform::PlaceNextCommonBufferAt(kFirst);
    platform::PlaceNextCommonBufferAt(kCrossing);
    auto device = NewDevice<PairFamily>();
    ASSERT_EQ(device->AllocDmaBuffers(), STATUS_SUCCESS);
    const std::vector<platform::CommonBufferInfo> live = platform::LiveCommonBuffers();
    ASSERT_EQ(live.size(), 2u);
    for (const platform::CommonBufferInfo& buffer : live) {
      EXPECT_FALSE(CrossesWindow(buffer)) << std::hex << buffer.busAddress;
      EXPECT_NE(buffer.busAddress, kCrossing);
    }
    const uint64_t pair1 = device->m_PairBufferPhys[1].QuadPart;
    EXPECT_EQ(pair1 >> 29, (pair1 + 2 * kHalf - 1) >> 29);
    EXPECT_EQ(device->m_dwVideoBuffer[3], static_cast<ULONG>(pair1 + kHalf));
    device->FreeDmaBuffers();
  }
  {
    SCOPED_TRACE("two crossings");
    platform::ClearDebugLog();
    platform::PlaceNextCommonBufferAt(kFirst);
    platform::PlaceNextCommonBufferAt(kCrossing);
    platform::PlaceNextCommonBufferAt(2 * 0x20000000ull - 0x1000);
    auto device = NewDevice<PairFamily>();
    EXPECT_EQ(device->AllocDmaBuffers(), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(platform::DebugLogLinesWith("mem Allocate Fail"),
              std::vector<std::string>{"m_pbyVideoBuffer[2] mem Allocate Fail ************"});
    EXPECT_TRUE(platform::LiveCommonBuffers().empty());
    EXPECT_EQ(device->m_bDmaAllocated, 0u);
    for (ULONG c = 0; c < 4; ++c) {
      EXPECT_EQ(device->m_pbyVideoBuffer[c], nullptr);
      EXPECT_EQ(device->m_pbyAudioBuffer[c], nullptr);
    }
  }
}

// Pair by pair: per pair its window, then both channels' addresses and lengths, each length logged as it is written,
// and the four registers read back on one line; the allocation logs the bus addresses only. A buffer that would end
// at or past its window's end is given back with its margin logged and another taken; when every attempt lands so,
// the start has no buffer for the pair.
TEST_F(PairDma, TheOlderGenerationProgramsPairByPairAndPlacesEachBufferWithinItsWindowInAFewAttempts) {
  constexpr uint64_t kPastTheEnd = 0x1FFE0000ull;   // margin 0x20000000 - 0x40000 - 0x1FFE0000 = -0x20000
  constexpr uint64_t kAtTheEnd = 0x3FFC0000ull;     // ends at the boundary: margin 0, given back too
  constexpr uint64_t kInside[2] = {0x0A000000ull, 0x163400000ull};
  platform::PlaceNextCommonBufferAt(kInside[0]);
  platform::PlaceNextCommonBufferAt(kPastTheEnd);
  platform::PlaceNextCommonBufferAt(kAtTheEnd);
  platform::PlaceNextCommonBufferAt(kInside[1]);
  auto device = NewDevice<OlderPairFamily>();
  ASSERT_EQ(device->AllocDmaBuffers(), STATUS_SUCCESS);
  EXPECT_EQ(platform::LiveCommonBuffers().size(), 2u);
  EXPECT_EQ(platform::DebugLogLinesWith("GetVideoPhyContiguousMemory"),
            (std::vector<std::string>{"Kestra:GetVideoPhyContiguousMemory  -131072 ",
                                      "Kestra:GetVideoPhyContiguousMemory  0 "}));

  std::vector<std::string> expectedLog;
  for (ULONG c = 0; c < 4; ++c) {
    const uint64_t bus = kInside[c / 2] + (c % 2) * kHalf;
    expectedLog.push_back(Format("[ZR]Mem Video::m_dwVideoBuffer[%d] = %x", c, static_cast<ULONG>(bus)));
    expectedLog.push_back(Format("[ZR]Mem Video::m_dwVideoHighBuffer[%d] = %x", c, static_cast<ULONG>(bus >> 32)));
  }
  device->ProgramDmaAddresses();
  std::map<ULONG, ULONG>& reg = device->registers;
  for (ULONG k = 0; k < 2; ++k) {
    const ULONG c = 2 * k, window = (k + 1) << 29;
    const ULONG offset = static_cast<ULONG>(kInside[k]) & 0x1FFFFFFF;
    expectedLog.push_back(Format("[ZR]Video:[%d] PhyAddr_A_High=%X  PhyAddr_A_Low=0x%X", c,
                                 static_cast<ULONG>(kInside[k] >> 32), static_cast<ULONG>(kInside[k]) & 0xE0000000));
    expectedLog.push_back(Format("[ZR]1-halfframeLength =%X ", 0x100 * (c + 3)));
    expectedLog.push_back(Format("[ZR]2-halfframeLength =%X ", 0x100 * (c + 4)));
    expectedLog.push_back(Format("[ZR]1-Tarvane [X64]BUF[%d]:BUF1=%X  BUF2=%X ", c, window + offset, 0x100 * (c + 3)) +
                          Format("BUF3=%X  BUF4=%X ", window + offset + kHalf, 0x100 * (c + 4)));
    EXPECT_EQ(reg[forms::reg::VideoDmaAddr(c + 1)], window + offset + kHalf);
    EXPECT_EQ(reg[forms::reg::PartLength(c + 1)], 0x100 * (c + 4));
  }
  EXPECT_EQ(LinesWith({"[ZR]Mem Video::", "[ZR]Video:[", "[ZR]1-", "[ZR]2-", "[Kestra]Video:["}), expectedLog);
  device->FreeDmaBuffers();

  platform::ClearDebugLog();
  for (int attempt = 0; attempt < 3; ++attempt) platform::PlaceNextCommonBufferAt(kPastTheEnd);
  auto unlucky = NewDevice<OlderPairFamily>();
  EXPECT_EQ(unlucky->AllocDmaBuffers(), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(platform::DebugLogLinesWith("GetVideoPhyContiguousMemory").size(), 3u);
  EXPECT_EQ(platform::DebugLogLinesWith("mem Allocate Fail"),
            std::vector<std::string>{"m_pbyVideoBuffer[0] mem Allocate Fail ************"});
  EXPECT_TRUE(platform::LiveCommonBuffers().empty());
}

}  // namespace
