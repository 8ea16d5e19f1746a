// Starting and stopping a family-9 board of either model: the model's input count from its device ID, the four
// blocks programmed each through its own window with the part length of the start split and the audio reserve's
// address, the filters numbered by board index and input count, the logged stop that gives everything back, and the
// picture controls mirrored into REG_PROCAMP of the model's inputs only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/common/shared_word.h"
#include "platform/kernel/debug_log.h"
#include "platform/ks/filter_factory.h"
#include "sim/family9/registers.h"
#include "tests/family9/family9_fixture.h"
#include "tests/support/second_generation_life_cycle.h"
#include "tests/support/wait_until.h"

namespace {

using family9_testing::ConfigWith;
using family9_testing::Factories;
using family9_testing::Family9Board;
using family9_testing::Input;
using family9_testing::kDual;
using family9_testing::kQuad;
using test_support::WaitUntil;
namespace rig = second_generation_testing;
namespace simreg = sim::family9::reg;

constexpr uint32_t kBlock = 0x400000;
constexpr uint32_t kAudioReserve = 40960;

std::u16string NameOf(PKSFILTERFACTORY factory) { return platform::FactoryRecordOf(factory, "test")->referenceString; }

constexpr uint32_t DeviceAddress(uint32_t k, uint64_t bus) {
  return ((k + 1) << 29) + (static_cast<uint32_t>(bus) & 0x1FFFFFFFu);
}

TEST(Lifecycle, EachModelIsIdentifiedAndEveryBlockIsProgrammedThroughItsOwnWindow) {
  const struct {
    uint16_t deviceId;
    uint8_t transport;
    ULONG channels;
    uint32_t startFirstPart;  // bytes of the first part of a 1920 x 1080 frame in the transport
  } cases[] = {{kQuad, 0, 4, 2072576}, {kDual, 2, 2, 1294336}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deviceId);
    Family9Board machine(ConfigWith(Input(1280, 720), c.transport, c.deviceId));
    platform::ClearDebugLog();
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family9::Device* device = machine.Device();
    EXPECT_EQ(device->m_wDeviceId, c.deviceId);
    EXPECT_EQ(device->m_nVideoChannels, c.channels);
    EXPECT_EQ(device->m_nLineIn, 0u);
    EXPECT_EQ(device->m_bExtendedStatus, 0u);
    EXPECT_EQ(platform::DebugLogLinesWith("[ZR]GetHardWare"),
              std::vector<std::string>{"[ZR]GetHardWare HW_VER=123 YUV=" + std::to_string(c.transport) + "-V[0] "});
    EXPECT_EQ(platform::DebugLogLinesWith("[ZR]1 CTL PCIE-X"), std::vector<std::string>{"[ZR]1 CTL PCIE-X4(5Gbs)"});
    // Four blocks on either model, each channel's at the start of its own window, its audio reserve at the end.
    for (uint32_t k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      ASSERT_NE(device->m_pbyVideoBuffer[k], nullptr);
      const uint64_t bus = static_cast<uint64_t>(device->m_DmaBlockPhys[k].QuadPart);
      EXPECT_EQ(machine.Board().PeekRegister(simreg::WindowHigh(k)), static_cast<uint32_t>(bus >> 32));
      EXPECT_EQ(machine.Board().PeekRegister(simreg::WindowLow(k)), static_cast<uint32_t>(bus) & 0xE0000000u);
      EXPECT_EQ(machine.Board().PeekRegister(simreg::VideoDmaAddr(k)), DeviceAddress(k, bus));
      EXPECT_EQ(machine.Board().PeekRegister(simreg::AudioDmaAddr(k)), DeviceAddress(k, bus + kBlock - kAudioReserve));
      EXPECT_EQ(device->m_pbyAudioBuffer[k], device->m_pbyVideoBuffer[k] + kBlock - kAudioReserve);
      EXPECT_EQ(machine.Board().PeekRegister(simreg::PartLength(k)), c.startFirstPart / 16);
    }
    EXPECT_EQ(machine.Board().PeekRegister(simreg::kIntEnable), 0x3FFFFu);
    EXPECT_NE(machine.Board().PeekRegister(simreg::kControl) & simreg::kControlRunning, 0u) << "the engine runs";
  }
}

TEST(Lifecycle, TheFiltersAreNumberedByBoardIndexAndInputCount) {
  const struct {
    uint16_t deviceId;
    uint8_t boardIndex;
    std::vector<std::string> names;
  } cases[] = {{kDual, 0, {"HDVideo1", "HDVideo2"}},
               {kDual, 1, {"HDVideo3", "HDVideo4"}},
               {kQuad, 3, {"HDVideo13", "HDVideo14", "HDVideo15", "HDVideo16"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.deviceId) + " at index " + std::to_string(c.boardIndex));
    Family9Board machine(ConfigWith(Input(1280, 720), 0, c.deviceId, c.boardIndex), Factories::kFamily);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family9::Device* device = machine.Device();
    for (ULONG ch = 0; ch < 4; ++ch) {
      if (ch >= c.names.size()) {
        EXPECT_EQ(device->m_pVideoFactory[ch], nullptr) << "no filter for an input the model lacks";
        continue;
      }
      ASSERT_NE(device->m_pVideoFactory[ch], nullptr);
      const std::string& name = c.names[ch];
      EXPECT_TRUE(NameOf(device->m_pVideoFactory[ch]) == std::u16string(name.begin(), name.end())) << name;
    }
  }
}

// The reference stop on either model while every input streams, with no Remove after it: everything of the start is
// given back, the factories included.
TEST(Lifecycle, AStopWhileEveryInputStreamsLogsItsStepsAndGivesEverythingBack) {
  for (const uint16_t deviceId : {kQuad, kDual}) {
    SCOPED_TRACE(deviceId);
    Family9Board machine(ConfigWith(Input(1280, 720), 0, deviceId), Factories::kFamily);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    rig::ExpectAStopLogsTheHandshakeBeforeTheNormalTeardown(machine);
    EXPECT_TRUE(machine.Machine().IsPresent(machine.Node()));
  }
}

// The values channels start with reach the board as 0x84008808, written one higher first; a control set later
// follows within a poll, and a register that reads back as written is left alone. On the two-input model the
// registers of inputs 2 and 3 are never written.
TEST(Lifecycle, ThePollingThreadMirrorsThePictureControlsOfTheModelsInputs) {
  Family9Board machine(ConfigWith(Input(1280, 720), 0, kDual));
  machine.Board().TraceRegisters(true);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family9::Device* device = machine.Device();
  for (ULONG ch = 0; ch < 4; ++ch) {
    EXPECT_EQ(device->m_nBrightness[ch], 136);
    EXPECT_EQ(device->m_nContrast[ch], 136);
    EXPECT_EQ(device->m_nSaturation[ch], 132);
    EXPECT_EQ(device->m_nHue[ch], 0);
    EXPECT_EQ(device->m_nSharpness[ch], 0);
  }
  ASSERT_TRUE(WaitUntil([&] { return machine.Board().PeekRegister(simreg::ProcAmp(1)) == 0x84008808u; }));
  std::vector<uint32_t> channel1;
  for (const sim::RegisterAccess& access : machine.Board().TakeTrace()) {
    if (access.write && access.offset == simreg::ProcAmp(1)) channel1.push_back(access.value);
    EXPECT_FALSE(access.write && (access.offset == simreg::ProcAmp(2) || access.offset == simreg::ProcAmp(3)))
        << "an input the model lacks";
  }
  EXPECT_EQ(channel1, (std::vector<uint32_t>{0x84008809u, 0x84008808u}));

  StoreShared(device->m_nBrightness[0], 100);
  StoreShared(device->m_nHue[0], 7);
  ASSERT_TRUE(WaitUntil([&] { return machine.Board().PeekRegister(simreg::ProcAmp(0)) == 0x840788E4u; }));
  machine.Board().TakeTrace();
  size_t reads = 0;
  size_t writes = 0;
  ASSERT_TRUE(WaitUntil([&] {
    for (const sim::RegisterAccess& access : machine.Board().TakeTrace()) {
      if (access.offset == simreg::ProcAmp(0)) ++(access.write ? writes : reads);
      EXPECT_FALSE(access.write && (access.offset == simreg::ProcAmp(2) || access.offset == simreg::ProcAmp(3)));
    }
    return reads >= 3;
  }));
  EXPECT_EQ(writes, 0u);
}

}  // namespace
