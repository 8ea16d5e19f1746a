// Starting a family-2 board: for each hardware version around the thresholds, each kind of model and board indexes
// across the four bits, the identification line, the counts, and the registers written or left alone.
#include <gtest/gtest.h>

#include <string>

#include "driver/common/pci_ids.h"
#include "platform/kernel/debug_log.h"
#include "sim/family2/registers.h"
#include "tests/family2/family2_fixture.h"

namespace {

using family2_testing::Family2Board;
using test_support::WaitUntil;
namespace simreg = sim::family2::reg;

constexpr uint32_t kVersionV = 0x00020103;
constexpr uint32_t kProcampAtPowerOn = 0x80808080;

TEST(Identification, VersionModelAndBoardIndexSetFlagsCountsAndRegisters) {
  for (const uint8_t hw : {121, 122, 123}) {
    for (const USHORT deviceId : {USHORT{0x1201}, pci_ids::family2::kLineIn}) {
      for (const uint8_t index : {0, 5, 15}) {
        SCOPED_TRACE("HW_VER " + std::to_string(hw) + " device " + std::to_string(deviceId) + " index " +
                     std::to_string(index));
        sim::family2::BoardConfig config;
        config.deviceId = deviceId;
        config.hwVersion = hw;
        config.hwMinor = 7;
        config.boardIndex = index;
        config.versionV = kVersionV;
        config.procAmpAtPowerOn = kProcampAtPowerOn;
        config.input = family2_testing::Input(1920, 1080);
        platform::ClearDebugLog();
        Family2Board machine(config);
        ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
        family2::Device* device = machine.Device();

        EXPECT_TRUE(platform::DebugLogContains("[ZR]GetHardWare HW_VER=" + std::to_string(hw) + " YUV=0-V[" +
                                               std::to_string(kVersionV) + "] "));
        EXPECT_EQ(device->HW_VER, hw);
        EXPECT_EQ(device->m_nHwMinor, 7);
        EXPECT_EQ(device->m_nBoardIndex, index);
        EXPECT_EQ(device->m_nVideoChannels, 1u);
        const ULONG lineIn = deviceId == pci_ids::family2::kLineIn ? 1 : 0;
        EXPECT_EQ(device->m_nLineIn, lineIn);
        EXPECT_EQ(device->m_bExtendedStatus, hw >= 122 ? 1u : 0u);
        EXPECT_EQ(device->m_bHwProcAmp, hw > 122 ? 1u : 0u);
        EXPECT_EQ(machine.Board().PeekRegister(simreg::kFrameCapacity), hw >= 122 ? 0x50000u : 0u);
        // Only the board's own sources: video, embedded audio, and the line-in on its model.
        EXPECT_EQ(machine.Board().PeekRegister(simreg::kIntEnable), lineIn ? 0x1101u : 0x101u);

        // The picture controls reach the board only where it applies them: set one, then let the polling thread
        // take an input change, which it does some passes after it began to see the new control.
        StoreShared(device->m_nBrightness[0], 0x20);
        ASSERT_TRUE(machine.SettleInput(0, 1280, 720));
        ASSERT_TRUE(machine.SettleInput(0, 1920, 1080));
        EXPECT_EQ(machine.Board().PeekRegister(simreg::ProcAmp(0)), hw > 122 ? 0x80808020u : kProcampAtPowerOn);
      }
    }
  }
}

}  // namespace
