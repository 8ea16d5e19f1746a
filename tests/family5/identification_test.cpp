// Starting a family-5 board: for each hardware version around the threshold and board indexes across the two bits,
// the identification line, the counts, the registers written or left alone, and the 1920 x 1080 split every channel
// starts with in each transport.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/debug_log.h"
#include "sim/family5/registers.h"
#include "tests/family5/family5_fixture.h"

namespace {

using family5_testing::ConfigWith;
using family5_testing::Family5Board;
using family5_testing::Input;
namespace simreg = sim::family5::reg;

constexpr uint32_t kVersionV = 0x00050103;

TEST(Identification, VersionAndBoardIndexSetCountsFlagsAndRegisters) {
  for (const uint8_t index : {0, 3}) {
    for (const uint8_t hw : {122, 123}) {
      SCOPED_TRACE("index " + std::to_string(index) + " HW_VER " + std::to_string(hw));
      sim::family5::BoardConfig config = ConfigWith();
      config.hwVersion = hw;
      config.hwMinor = 1;
      config.boardIndex = index;
      config.versionV = kVersionV;
      platform::ClearDebugLog();
      Family5Board machine(config);
      machine.Board().TraceRegisters(true);
      ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
      family5::Device* device = machine.Device();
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
      EXPECT_EQ(device->m_nBoardIndex, index);
      EXPECT_EQ(device->m_nVideoChannels, 4u);
      EXPECT_EQ(device->m_nLineIn, 0u);
      EXPECT_EQ(device->m_nDmaBlocks, 4u);
      EXPECT_EQ(device->m_nDmaBlockSize, 0xD00000u);
      EXPECT_EQ(device->m_bExtendedStatus, hw > 122 ? 1u : 0u);
      EXPECT_EQ(device->m_bHwProcAmp, hw > 122 ? 1u : 0u);
      // The capacity is what a block holds in front of its audio area (13,590,528 bytes in units of 16), so that a
      // board streaming an input the driver refused never writes past it; left alone without extended status.
      EXPECT_EQ(machine.Board().PeekRegister(simreg::kFrameCapacity), hw > 122 ? 849408u : 0u);
      EXPECT_EQ(machine.Board().PeekRegister(simreg::kIntEnable), 0xF0Fu);
    }
  }
}

// Before any input is taken every channel's frames are cut as 1920 x 1080 frames in the board's transport, and the
// board is given the first part's length in units of 16 bytes.
TEST(Identification, EveryChannelStartsWithThe1920x1080SplitOfItsTransport) {
  const struct {
    uint8_t transport;
    ULONG first, second;
  } cases[] = {{0, 2072576, 2074624}, {1, 1554432, 1555968}, {2, 1294336, 1297664}};
  for (const auto& c : cases) {
    SCOPED_TRACE("transport " + std::to_string(c.transport));
    sim::InputState noSignal = Input(1280, 720);
    noSignal.signalPresent = false;
    Family5Board machine(ConfigWith(noSignal, c.transport));
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family5::Device* device = machine.Device();
    EXPECT_EQ(device->m_nTransport, c.transport);
    for (ULONG ch = 0; ch < 4; ++ch) {
      SCOPED_TRACE("channel " + std::to_string(ch));
      EXPECT_EQ(device->m_FrameSplit[ch].FirstLength, c.first);
      EXPECT_EQ(device->m_FrameSplit[ch].SecondLength, c.second);
      EXPECT_EQ(machine.Board().PeekRegister(simreg::PartLength(ch)), c.first / 16);
      EXPECT_EQ(LoadShared(device->m_bNoSignal[ch]), 1);
    }
  }
}

}  // namespace
