// Starting a family-4 board: for hardware versions around the threshold and board indexes across the two bits, the
// identification line, the counts, the registers written or left alone; and the 1920 x 1080 split every channel
// starts with in each transport, each block given its own part's length.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/debug_log.h"
#include "sim/family4/registers.h"
#include "tests/family4/family4_fixture.h"

namespace {

using family4_testing::ConfigWith;
using family4_testing::Family4Board;
using family4_testing::Input;
namespace simreg = sim::family4::reg;

constexpr uint32_t kVersionV = 0x00040105;

TEST(Identification, VersionAndBoardIndexSetCountsFlagsAndRegisters) {
  for (const uint8_t boardIndex : {0, 3}) {
    for (const uint8_t hw : {122, 123}) {
      SCOPED_TRACE("index " + std::to_string(boardIndex) + " HW_VER " + std::to_string(hw));
      sim::family4::BoardConfig config = ConfigWith();
      config.hwVersion = hw;
      config.hwMinor = 1;
      config.boardIndex = boardIndex;
      config.versionV = kVersionV;
      platform::ClearDebugLog();
      Family4Board machine(config);
      machine.Board().TraceRegisters(true);
      ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
      family4::Device* device = machine.Device();
      size_t versionReads = 0;
      for (const sim::RegisterAccess& access : machine.Board().TakeTrace()) {
        EXPECT_NE(access.offset, simreg::kLinkConfig) << (access.write ? "written" : "read");
        if (!access.write && access.offset == simreg::kHwVersion) ++versionReads;
      }
      machine.Board().TraceRegisters(false);
      EXPECT_EQ(versionReads, 1u);

      EXPECT_EQ(platform::DebugLogLinesWith("[ZR]GetHardWare HW_VER=" + std::to_string(hw) + " YUV=0-V[" +
                                            std::to_string(kVersionV) + "] ")
                    .size(),
                1u);
      EXPECT_EQ(device->HW_VER, hw);
      EXPECT_EQ(device->m_nBoardIndex, boardIndex);
      EXPECT_EQ(device->m_nVideoChannels, 2u);
      EXPECT_EQ(device->m_nLineIn, 0u);
      EXPECT_EQ(device->m_nDmaBlocks, 4u);
      EXPECT_EQ(device->m_nDmaBlockSize, 0x900000u);
      EXPECT_EQ(device->m_bExtendedStatus, hw >= 123 ? 1u : 0u);
      EXPECT_EQ(device->m_bHwProcAmp, hw >= 123 ? 1u : 0u);
      // What a block holds in front of its audio area, in units of 16 bytes; unwritten below 123.
      EXPECT_EQ(machine.Board().PeekRegister(simreg::kFrameCapacity), hw >= 123 ? 588544u : 0u);
      EXPECT_EQ(machine.Board().PeekRegister(simreg::kIntEnable), 0x303u);
      ASSERT_TRUE(machine.AwaitTaken(0, 1920, 1080));
      ASSERT_TRUE(machine.AwaitTaken(1, 1920, 1080));
    }
  }
}

// Before any input is taken every channel's frames are cut as 1920 x 1080 frames in the board's transport: block 2ch
// is given the first part's length and block 2ch + 1 the rest's, in units of 16 bytes.
TEST(Identification, EveryChannelStartsWithThe1920x1080SplitOfItsTransport) {
  const struct {
    uint8_t transport;
    ULONG first, second;
  } cases[] = {{0, 2072576, 2074624}, {1, 1554432, 1555968}, {2, 1294336, 1297664}};
  for (const auto& c : cases) {
    SCOPED_TRACE("transport " + std::to_string(c.transport));
    sim::InputState noSignal = Input(1280, 720);
    noSignal.signalPresent = false;
    sim::family4::BoardConfig config = ConfigWith(noSignal);
    config.transport = c.transport;
    Family4Board machine(config);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family4::Device* device = machine.Device();
    for (ULONG ch = 0; ch < family4::kMaxVideoChannels; ++ch) {
      EXPECT_EQ(device->m_FrameSplit[ch].FirstLength, c.first) << "channel " << ch;
      EXPECT_EQ(device->m_FrameSplit[ch].SecondLength, c.second) << "channel " << ch;
    }
    for (ULONG block = 0; block < 4; ++block)
      EXPECT_EQ(machine.Board().PeekRegister(simreg::PartLength(block)), (block % 2 == 0 ? c.first : c.second) / 16)
          << "block " << block;
    for (ULONG ch = 0; ch < 2; ++ch) EXPECT_EQ(LoadShared(device->m_bNoSignal[ch]), 1);
  }
}

}  // namespace
