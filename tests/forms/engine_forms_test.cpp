// The DMA-block and capture-engine forms over a test family with two blocks, three audio channels and the line-in at
// audio channel 2, block and audio-area sizes of its own, a constant interrupt mask and a part length per block that
// is no channel's split: the block plan, the line-in's place and the hooks come from the family, none from family 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/forms/device/capture_engine_control.h"
#include "driver/forms/device/channel_work.h"
#include "driver/forms/device/client_slots.h"
#include "driver/forms/device/dma_blocks.h"

namespace {

struct BlockFamily {
  static constexpr ULONG kMaxVideoChannels = 2;
  static constexpr ULONG kAudioChannels = 3;
  static constexpr ULONG kLineInIndex = 2;
  static constexpr ULONG kSlotsPerChannel = 2;
  static constexpr ULONG kCaptureBuffersPerSlot = 1;
  static constexpr ULONG kAudioBuffersPerSlot = 2;
  static constexpr ULONG kCaptureBufferSize = 4096;
  static constexpr bool kLogsVideoSlotRelease = false;
  static constexpr ULONG kDmaBlocks = 2;
  static constexpr ULONG kDmaBlockSize = 0x20000;
  static constexpr ULONG kAudioAreaSize = 0x3000;
  static constexpr ULONG kLineInAreaSize = 0x1000;
};

constexpr ULONG kInterruptMask = 0x3FFFF;
constexpr LONGLONG kBusBase = 0x163400000;  // above 4 GiB, inside the window that starts at 0x160000000
constexpr LONGLONG kBusStride = 0x100000;

std::string Hex(ULONG value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%lx", static_cast<unsigned long>(value));
  return text;
}

// An adapter whose common buffers are host memory at bus addresses kBusBase, kBusBase + kBusStride, ...
struct FakeAdapter {
  DMA_ADAPTER adapter;
  DMA_OPERATIONS operations;
  std::map<PVOID, std::unique_ptr<UCHAR[]>> live;
  std::vector<std::string> freed;
  LONGLONG next = kBusBase;

  FakeAdapter() : adapter{}, operations{} {
    operations.AllocateCommonBuffer = Allocate;
    operations.FreeCommonBuffer = Free;
    adapter.DmaOperations = &operations;
  }
  static FakeAdapter& Of(PDMA_ADAPTER adapter) { return *reinterpret_cast<FakeAdapter*>(adapter); }
  static PVOID Allocate(PDMA_ADAPTER adapter, ULONG length, PPHYSICAL_ADDRESS bus, BOOLEAN) {
    FakeAdapter& self = Of(adapter);
    auto memory = std::make_unique<UCHAR[]>(length);
    PVOID address = memory.get();
    self.live.emplace(address, std::move(memory));
    bus->QuadPart = self.next;
    self.next += kBusStride;
    return address;
  }
  static void Free(PDMA_ADAPTER adapter, ULONG length, PHYSICAL_ADDRESS bus, PVOID address, BOOLEAN) {
    FakeAdapter& self = Of(adapter);
    self.freed.push_back(Hex(static_cast<ULONG>(bus.QuadPart >> 20)) + "/" + Hex(length));
    self.live.erase(address);
  }
};

// A device of the test family whose registers are a map; every access and hook call is logged in order.
struct EngineDevice : forms::ClientSlots<BlockFamily>,
                      forms::ChannelWork<BlockFamily, EngineDevice>,
                      forms::DmaBlocks<BlockFamily, EngineDevice>,
                      forms::CaptureEngineControl<BlockFamily, EngineDevice> {
  PDMA_ADAPTER m_pDmaAdapter;
  ULONG m_nVideoChannels;
  ULONG m_nLineIn;
  volatile LONG m_nLatchedAudioHalf[BlockFamily::kAudioChannels];
  ULONG m_nNoSignalTicks[BlockFamily::kMaxVideoChannels];

  std::map<ULONG, ULONG> registers;
  std::vector<std::string> log;
  bool boardAccessible;
  int accessesBegun;
  int accessesEnded;

  ULONG ReadRegister(ULONG offset) {
    log.push_back("R " + Hex(offset));
    return registers[offset];
  }
  void WriteRegister(ULONG offset, ULONG value) {
    log.push_back("W " + Hex(offset) + "=" + Hex(value));
    registers[offset] = value;
  }
  ULONG UpdateEnableBits(ULONG offset, ULONG bits, bool set) {
    const ULONG value = ReadRegister(offset);
    WriteRegister(offset, set ? (value | bits) : (value & ~bits));
    return value;
  }
  static void BusyWaitUs(ULONG) {}
  ULONG PartLengthOfBlock(ULONG i) { return 0x800 * (i + 3); }
  ULONG InterruptEnableMask() { return kInterruptMask; }
  void ReportPcieLink() { log.push_back("link"); }
  void OnEngineReset() { log.push_back("reset hook"); }
  void RefreshInputFormat(ULONG ch) { log.push_back("refresh " + Hex(ch)); }
  bool BeginBoardAccess() {
    ++accessesBegun;
    return boardAccessible;
  }
  void EndBoardAccess() { ++accessesEnded; }
};

class EngineForms : public ::testing::Test {
 protected:
  void SetUp() override { NewDevice(); }
  void TearDown() override { device_->FreeDmaBuffers(); }

  void NewDevice() {
    device_ = std::make_unique<EngineDevice>();
    device_->m_pDmaAdapter = &adapter_.adapter;
    device_->m_nVideoChannels = 2;
    device_->m_nLineIn = 1;
    device_->m_nDmaBlocks = BlockFamily::kDmaBlocks;
    device_->m_nDmaBlockSize = BlockFamily::kDmaBlockSize;
    device_->boardAccessible = true;
  }

  // The device address of the buffer at bus address `bus` in block `block`: the block's window plus the offset.
  static ULONG DeviceAddress(ULONG block, LONGLONG bus) { return ((block + 1) << 29) + (bus & 0x1FFFFFFF); }

  FakeAdapter adapter_;
  std::unique_ptr<EngineDevice> device_;
};

// Each block gets its window, its address and the hook's part length; the audio areas and the line-in's area sit at
// the ends of the blocks as the family's sizes put them, and the family's interrupt mask follows the addresses.
TEST_F(EngineForms, BlocksFollowTheFamilysPlanAndAreProgrammedThroughTheirWindows) {
  ASSERT_EQ(device_->AllocDmaBuffers(), STATUS_SUCCESS);
  ASSERT_EQ(adapter_.live.size(), 2u);
  const LONGLONG bus[2] = {kBusBase, kBusBase + kBusStride};
  for (ULONG i = 0; i < 2; ++i) {
    EXPECT_EQ(device_->m_pbyAudioBuffer[i], device_->m_pbyVideoBuffer[i] + 0x20000 - 0x3000) << "block " << i;
    EXPECT_EQ(device_->m_AudioPhys[i].QuadPart, bus[i] + 0x20000 - 0x3000);
  }
  EXPECT_EQ(device_->m_pbyAudioBuffer[2], device_->m_pbyVideoBuffer[0] + 0x20000 - 0x1000) << "the line-in's area";
  EXPECT_EQ(device_->m_dwAudioBuffer[2], static_cast<ULONG>(bus[0] + 0x20000 - 0x1000));
  EXPECT_EQ(device_->m_dwAudioHighBuffer[2], 1u);

  device_->log.clear();
  device_->ProgramDmaAddresses();
  std::map<ULONG, ULONG>& reg = device_->registers;
  for (ULONG i = 0; i < 2; ++i) {
    SCOPED_TRACE("block " + Hex(i));
    EXPECT_EQ(reg[forms::reg::PhyAddrHigh(i)], 1u);
    EXPECT_EQ(reg[forms::reg::PhyAddrLow(i)], 0x60000000u);
    EXPECT_EQ(reg[forms::reg::VideoDmaAddr(i)], DeviceAddress(i, bus[i]));
    EXPECT_EQ(reg[forms::reg::PartLength(i)], 0x80 * (i + 3)) << "the hook's length in units of 16 bytes";
    EXPECT_EQ(reg[forms::reg::AudioDmaAddr(i)], DeviceAddress(i, bus[i] + 0x20000 - 0x3000));
  }
  EXPECT_EQ(reg[forms::reg::kLineInDmaAddr], DeviceAddress(0, bus[0] + 0x20000 - 0x1000));
  EXPECT_EQ(reg.count(forms::reg::VideoDmaAddr(2)), 0u) << "the family has two blocks";
  EXPECT_EQ(reg.count(forms::reg::AudioDmaAddr(2)), 0u) << "the line-in is not a block's audio channel";
  const std::vector<std::string> tail(device_->log.end() - 2, device_->log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"W 134=" + Hex(kInterruptMask), "link"}));

  device_->FreeDmaBuffers();
  EXPECT_TRUE(adapter_.live.empty());
  EXPECT_EQ(adapter_.freed, (std::vector<std::string>{"1634/20000", "1635/20000"}));
  for (PUCHAR area : device_->m_pbyAudioBuffer) EXPECT_EQ(area, nullptr);
}

// The first reset at start switches off every channel of the board, the line-in at the family's audio channel among
// them; the family's reset hook runs after the interrupt mask and before the reset. A forced run, once the engine is
// found stopped, keeps the enable bits and runs the hook again.
TEST_F(EngineForms, EngineResetSwitchesOffTheFamilysChannelsAndRunsTheResetHookBeforeTheReset) {
  ASSERT_EQ(device_->AllocDmaBuffers(), STATUS_SUCCESS);
  std::map<ULONG, ULONG>& reg = device_->registers;
  reg[forms::reg::kVideoEnable] = 0x3;
  reg[forms::reg::kAudioEnable] = 0x7;
  device_->m_bVideoRunning[1] = 1;
  device_->m_bAudioRunning[2] = 1;
  device_->m_nLatchedAudioHalf[2] = 1;
  device_->InitHardware(false);
  EXPECT_EQ(reg[forms::reg::kVideoEnable], 0u);
  EXPECT_EQ(reg[forms::reg::kAudioEnable], 0u) << "the line-in's bit 2 is cleared too";
  EXPECT_EQ(device_->m_bVideoRunning[1], 0);
  EXPECT_EQ(device_->m_bAudioRunning[2], 0);
  EXPECT_EQ(device_->m_nLatchedAudioHalf[2], 0);
  EXPECT_EQ(device_->m_bHardwareInitialized, 1);
  const std::vector<std::string> resetSteps = {"W 134=" + Hex(kInterruptMask), "reset hook", "W 4000=80000000",
                                               "W 4000=80ffffff", "W 4000=13"};
  EXPECT_EQ(device_->log.front(), "W 4000=0");
  EXPECT_EQ(std::vector<std::string>(device_->log.end() - 5, device_->log.end()), resetSteps);

  device_->log.clear();
  device_->EnsureHardwareRunning();
  EXPECT_EQ(device_->log, std::vector<std::string>{"R 4000"}) << "a running engine is left alone";

  reg[forms::reg::kControl] = 0;  // the engine stopped, as after a low-power state
  reg[forms::reg::kVideoEnable] = 0x2;
  device_->log.clear();
  device_->EnsureHardwareRunning();
  EXPECT_EQ(reg[forms::reg::kVideoEnable], 0x2u) << "a forced run keeps the enable bits";
  EXPECT_EQ(std::vector<std::string>(device_->log.end() - 5, device_->log.end()), resetSteps);
}

// Every start and stop asks the family for the board before it touches it and gives it back after. Refused (teardown
// has begun), a start changes nothing and a stop only clears the channel's flags; no register is touched.
TEST_F(EngineForms, StartsAndStopsTouchTheBoardOnlyWhileTheFamilyGrantsIt) {
  struct Case {
    const char* name;
    void (*operate)(EngineDevice&);
    bool video;
    bool stop;
  };
  const Case cases[] = {
      {"video start", [](EngineDevice& d) { d.StartVideoChannel(1); }, true, false},
      {"video stop", [](EngineDevice& d) { d.StopVideoChannel(1); }, true, true},
      {"audio start", [](EngineDevice& d) { d.StartAudioChannel(2); }, false, false},
      {"audio stop", [](EngineDevice& d) { d.StopAudioChannel(2); }, false, true},
  };
  for (bool granted : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (granted ? ", granted" : ", refused"));
      NewDevice();
      volatile LONG& armed = c.video ? device_->m_bVideoArmed[1] : device_->m_bAudioArmed[2];
      volatile LONG& running = c.video ? device_->m_bVideoRunning[1] : device_->m_bAudioRunning[2];
      device_->registers[forms::reg::kControl] = forms::reg::kControlRunning;
      if (c.stop) {
        armed = 1;
        running = 1;
      }
      device_->boardAccessible = granted;
      c.operate(*device_);
      EXPECT_EQ(device_->accessesBegun, 1);
      EXPECT_EQ(device_->accessesEnded, granted ? 1 : 0);
      EXPECT_EQ(armed, c.stop ? 0 : (granted ? 1 : 0));
      EXPECT_EQ(running, c.stop ? 0 : (granted ? 1 : 0));
      if (!granted) {
        EXPECT_TRUE(device_->log.empty()) << device_->log.front();
      }
    }
  }
}

}  // namespace
