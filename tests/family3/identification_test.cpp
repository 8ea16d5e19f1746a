// Starting a family-3 board: for each model, each hardware version around the thresholds and board indexes across the
// two bits, the identification line, the counts, the registers written or left alone, and the 720 x 480 split every
// channel starts with in each transport.
#include <gtest/gtest.h>

#include <string>

#include "driver/common/pci_ids.h"
#include "platform/kernel/debug_log.h"
#include "sim/family3/registers.h"
#include "tests/family3/family3_fixture.h"

namespace {

using family3_testing::ConfigWith;
using family3_testing::Family3Board;
using family3_testing::Input;
using test_support::WaitUntil;
namespace simreg = sim::family3::reg;

constexpr uint32_t kVersionV = 0x00030105;
constexpr uint32_t kProcampAtPowerOn = 0x80808080;

TEST(Identification, ModelVersionAndBoardIndexSetCountsFlagsAndRegisters) {
  const struct {
    USHORT deviceId;
    uint8_t boardIndex;
    ULONG videoChannels, hasAudio;
    uint32_t interruptEnable;  // the board's own sources only
  } models[] = {{pci_ids::family3::kSingleWithAudio, 0, 1, 1, 0x101},
                {pci_ids::family3::kSingleWithAudio, 2, 1, 1, 0x101},
                {pci_ids::family3::kQuad, 1, 4, 0, 0xF},
                {pci_ids::family3::kQuad, 3, 4, 0, 0xF}};
  for (const auto& model : models) {
    for (const uint8_t hw : {121, 122, 123}) {
      SCOPED_TRACE("device " + std::to_string(model.deviceId) + " index " + std::to_string(model.boardIndex) +
                   " HW_VER " + std::to_string(hw));
      sim::family3::BoardConfig config = ConfigWith(model.deviceId);
      config.hwVersion = hw;
      config.hwMinor = 1;
      config.boardIndex = model.boardIndex;
      config.versionV = kVersionV;
      config.procAmpAtPowerOn = kProcampAtPowerOn;
      sim::InputState protectedInput = Input(720, 480);
      protectedInput.hdcp = true;
      config.inputs[0] = protectedInput;
      platform::ClearDebugLog();
      Family3Board machine(config);
      ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
      family3::Device* device = machine.Device();

      EXPECT_EQ(platform::DebugLogLinesWith("[ZR]GetHardWare HW_VER=" + std::to_string(hw) + " YUV=0-V[" +
                                            std::to_string(kVersionV) + "] ")
                    .size(),
                1u);
      EXPECT_EQ(device->HW_VER, hw);
      EXPECT_EQ(device->m_nBoardIndex, model.boardIndex);
      EXPECT_EQ(device->m_nTransport, 0u);
      EXPECT_EQ(device->m_nVideoChannels, model.videoChannels);
      EXPECT_EQ(device->m_bHasAudio, model.hasAudio);
      EXPECT_EQ(device->m_nLineIn, 0u);
      EXPECT_EQ(device->m_bExtendedStatus, hw > 121 ? 1u : 0u);
      EXPECT_EQ(device->m_bHwProcAmp, hw > 122 ? 1u : 0u);
      EXPECT_EQ(machine.Board().PeekRegister(simreg::kFrameCapacity), hw > 121 ? 0x18000u : 0u);
      EXPECT_EQ(machine.Board().PeekRegister(simreg::kIntEnable), model.interruptEnable);

      // The HDCP state is read only with extended status; without it the flag is cleared on every check.
      ASSERT_TRUE(machine.AwaitTaken(0, 720, 480));
      EXPECT_TRUE(WaitUntil([&] { return LoadShared(device->m_ChannelFormat[0][0].Hdcp) == (hw > 121 ? 1u : 0u); }));

      // The picture controls reach the board only where it applies them: set one, then let the polling thread take
      // two input changes, which it does some passes after it began to see the new control.
      StoreShared(device->m_nBrightness[0], 0x20);
      ASSERT_TRUE(machine.SettleInput(0, 640, 480));
      ASSERT_TRUE(machine.SettleInput(0, 720, 576));
      EXPECT_EQ(machine.Board().PeekRegister(simreg::ProcAmp(0)), hw > 122 ? 0x80808020u : kProcampAtPowerOn);
    }
  }
}

// Before any input is taken every channel's frames are cut as 720 x 480 frames in the board's transport, and the
// board is given the first part's length in units of 16 bytes.
TEST(Identification, EveryChannelStartsWithThe720x480SplitOfItsTransport) {
  const struct {
    uint8_t transport;
    ULONG first, second;
  } cases[] = {{0, 344064, 347136}, {1, 258048, 260352}, {2, 215040, 216960}};
  for (const auto& c : cases) {
    SCOPED_TRACE("transport " + std::to_string(c.transport));
    sim::InputState noSignal = Input(720, 576);
    noSignal.signalPresent = false;
    sim::family3::BoardConfig config = ConfigWith(pci_ids::family3::kQuad, noSignal);
    config.transport = c.transport;
    Family3Board machine(config);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family3::Device* device = machine.Device();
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
