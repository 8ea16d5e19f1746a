// Starting a family-8 board: the identification line, the pair buffers programmed through one window per pair with
// their part lengths, the eight filters numbered by the board index, the picture controls mirrored into REG_PROCAMP
// (value + 1 first, then the value), and the way back from D3.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/debug_log.h"
#include "platform/ks/filter_factory.h"
#include "sim/family8/registers.h"
#include "tests/family8/family8_fixture.h"
#include "tests/support/wait_until.h"

namespace {

using family8_testing::ConfigWith;
using family8_testing::Factories;
using family8_testing::Family8Board;
using family8_testing::Input;
using test_support::WaitUntil;
namespace simreg = sim::family8::reg;

constexpr uint32_t kArea = 0x400000;

std::u16string NameOf(PKSFILTERFACTORY factory) { return platform::FactoryRecordOf(factory, "test")->referenceString; }

TEST(Lifecycle, AStartIdentifiesTheBoardAndProgramsEachPairThroughItsWindow) {
  Family8Board machine(ConfigWith(Input(1280, 720), 1));
  platform::ClearDebugLog();
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family8::Device* device = machine.Device();
  EXPECT_EQ(device->m_nVideoChannels, 8u);
  EXPECT_EQ(device->m_nTransport, 1u);
  EXPECT_EQ(device->m_wDeviceId, 0x1801u);
  EXPECT_EQ(platform::DebugLogLinesWith("[ZR]GetHardWare"),
            std::vector<std::string>{"[ZR]GetHardWare HW_VER=100 YUV=1-V[0] "});
  EXPECT_EQ(platform::DebugLogLinesWith("[VYX]Version:6.2").size(), 1u);
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t c = 2 * k;
    EXPECT_EQ(machine.Board().PeekRegister(simreg::WindowHigh(k)), device->m_dwVideoHighBuffer[c]);
    EXPECT_EQ(machine.Board().PeekRegister(simreg::WindowLow(k)), device->m_dwVideoBuffer[c] & 0xE0000000u);
    for (uint32_t ch : {c, c + 1}) {
      EXPECT_EQ(device->m_dwVideoBuffer[ch], device->m_dwVideoBuffer[c] + (ch - c) * kArea);
      EXPECT_EQ(machine.Board().PeekRegister(simreg::VideoDmaAddr(ch)),
                ((k + 1) << 29) + (device->m_dwVideoBuffer[ch] & 0x1FFFFFFFu));
    }
  }
  // Every start cuts frames as 1920 x 1080 until the input is taken: 12 bits a pixel in transport 1.
  EXPECT_EQ(machine.Board().PeekRegister(simreg::PartLength(0)), 0x17B800u / 16);
  EXPECT_EQ(machine.Board().PeekRegister(simreg::kIntEnable), 0x3FFFFu);
  EXPECT_EQ(machine.Board().PeekRegister(simreg::kControl) & 1, 1u) << "the engine runs";
}

TEST(Lifecycle, TheEightFiltersAreNumberedByTheBoardIndex) {
  for (const uint8_t index : {0, 1}) {
    SCOPED_TRACE(index);
    Family8Board machine(ConfigWith(Input(1280, 720), 0, index), Factories::kFamily);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family8::Device* device = machine.Device();
    for (ULONG ch = 0; ch < 8; ++ch) {
      ASSERT_NE(device->m_pVideoFactory[ch], nullptr);
      const std::string name = "HDVideo" + std::to_string(8 * index + ch + 1);
      EXPECT_TRUE(NameOf(device->m_pVideoFactory[ch]) == std::u16string(name.begin(), name.end())) << name;
    }
  }
}

// The values channels start with reach the board as 0x84008808, written one higher first; a control set later (and
// one out of its byte's range, which keeps its low 8 bits) follows within a poll, and the register then stays put.
TEST(Lifecycle, ThePollingThreadMirrorsThePictureControlsIntoTheBoard) {
  Family8Board machine;
  machine.Board().TraceRegisters(true);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family8::Device* device = machine.Device();
  EXPECT_EQ(device->m_nBrightness[3], 136);
  EXPECT_EQ(device->m_nContrast[3], 136);
  EXPECT_EQ(device->m_nSaturation[3], 132);
  EXPECT_EQ(device->m_nHue[3], 0);
  ASSERT_TRUE(WaitUntil([&] { return machine.Board().PeekRegister(simreg::ProcAmp(7)) == 0x84008808u; }));
  std::vector<uint32_t> channel3;
  for (const sim::RegisterAccess& access : machine.Board().TakeTrace())
    if (access.write && access.offset == simreg::ProcAmp(3)) channel3.push_back(access.value);
  EXPECT_EQ(channel3, (std::vector<uint32_t>{0x84008809u, 0x84008808u}));

  StoreShared(device->m_nBrightness[3], 100);
  StoreShared(device->m_nContrast[3], 0x1FF);
  ASSERT_TRUE(WaitUntil([&] { return machine.Board().PeekRegister(simreg::ProcAmp(3)) == 0x8400FFE4u; }));
  // A register that reads back as written is left alone: later polls compare it and write nothing (nor wait 20 ms).
  machine.Board().TakeTrace();
  size_t reads = 0;
  size_t writes = 0;
  ASSERT_TRUE(WaitUntil([&] {
    for (const sim::RegisterAccess& access : machine.Board().TakeTrace())
      if (access.offset == simreg::ProcAmp(3)) ++(access.write ? writes : reads);
    return reads >= 3;
  }));
  EXPECT_EQ(writes, 0u);
}

// Back from D3 with channels 0 and 5 running and the engine stopped: the engine runs again and both channels get
// their enable bits back.
TEST(Lifecycle, BackFromD3TheEngineRunsAgainWithItsRunningChannels) {
  Family8Board machine;
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family8::Device* device = machine.Device();
  device->StartVideoChannel(0);
  device->StartVideoChannel(5);
  machine.Board().ChangeFaults([](sim::FaultKnobs& faults) { faults.forgetsEngineStateInD3 = true; });
  platform::ClearDebugLog();
  machine.Machine().SetPower(machine.Node(), PowerDeviceD3);
  machine.Machine().SetPower(machine.Node(), PowerDeviceD0);
  EXPECT_EQ(platform::DebugLogLinesWith("[ZR]PnpPowerSet Disable :: To =4,From=1").size(), 1u);
  EXPECT_EQ(platform::DebugLogLinesWith("[ZR]PnpPowerSet enable :: To =1,From=4").size(), 1u);
  EXPECT_NE(machine.Board().PeekRegister(simreg::kControl) & simreg::kControlRunning, 0u);
  EXPECT_EQ(machine.Board().PeekRegister(simreg::kVideoEnable) & 0xFF, 0x21u);
  device->StopVideoChannel(0);
  device->StopVideoChannel(5);
}

}  // namespace
