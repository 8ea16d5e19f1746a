// Starting a family-6 board: for hardware versions around the threshold and board indexes across the two bits, the
// identification line, the counts, the registers written or left alone and the 1920 x 1080 split every channel
// starts with; and the eight channel areas in four pair buffers, each pair reached through its own window, with
// every channel's addresses and first-part length programmed, read back and logged.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/kernel/debug_log.h"
#include "sim/family6/registers.h"
#include "tests/family6/family6_fixture.h"

namespace {

using family6_testing::ConfigWith;
using family6_testing::Family6Board;
namespace simreg = sim::family6::reg;

constexpr uint32_t kVersionV = 0x00060103;
constexpr ULONG kArea = 0x500000;
constexpr ULONG kAudioArea = 0x5000;
constexpr ULONG kFullHdFirstPart = 2072576;  // half a 1920 x 1080 YUY2 frame, down to 2048 bytes

TEST(Identification, VersionAndBoardIndexSetCountsFlagsAndRegisters) {
  for (const uint8_t index : {0, 3}) {
    for (const uint8_t hw : {121, 122}) {
      SCOPED_TRACE("index " + std::to_string(index) + " HW_VER " + std::to_string(hw));
      sim::family6::BoardConfig config = ConfigWith();
      config.hwVersion = hw;
      config.boardIndex = index;
      config.versionV = kVersionV;
      platform::ClearDebugLog();
      Family6Board machine(config);
      ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
      family6::Device* device = machine.Device();
      EXPECT_EQ(platform::DebugLogLinesWith("[ZR]GetHardWare HW_VER=" + std::to_string(hw) + " YUV=0-V[" +
                                            std::to_string(kVersionV) + "] ")
                    .size(),
                1u);
      EXPECT_EQ(device->HW_VER, hw);
      EXPECT_EQ(device->m_nBoardIndex, index);
      EXPECT_EQ(device->m_nVideoChannels, 8u);
      EXPECT_EQ(device->m_nLineIn, 0u);
      EXPECT_EQ(device->m_nDmaBlocks, 8u);
      EXPECT_EQ(device->m_nDmaBlockSize, kArea);
      EXPECT_EQ(device->m_bExtendedStatus, hw >= 122 ? 1u : 0u);
      EXPECT_EQ(device->m_bHwProcAmp, 0u) << "the pins adjust the picture in software on every version";
      // A 1920 x 1200 YUY2 frame in units of 16 bytes; left alone without extended status.
      EXPECT_EQ(machine.Board().PeekRegister(simreg::kFrameCapacity), hw >= 122 ? 288000u : 0u);
      EXPECT_EQ(machine.Board().PeekRegister(simreg::kIntEnable), 0xFFFFu);
      for (ULONG ch = 0; ch < 8; ++ch) {
        EXPECT_EQ(device->m_FrameSplit[ch].FirstLength, kFullHdFirstPart) << "channel " << ch;
        EXPECT_EQ(machine.Board().PeekRegister(simreg::PartLength(ch)), kFullHdFirstPart / 16) << "channel " << ch;
      }
    }
  }
}

std::string Hex(const char* format, ULONG a, ULONG b, ULONG c, ULONG d) {
  char line[128];
  std::snprintf(line, sizeof line, format, a, b, c, d);
  return line;
}

TEST(PairBuffers, EightAreasInFourPairBuffersEachPairReachedThroughItsOwnWindow) {
  platform::ClearDebugLog();
  Family6Board machine(ConfigWith());
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family6::Device* device = machine.Device();
  ASSERT_EQ(device->m_bDmaAllocated, 1u);
  for (ULONG k = 0; k < 4; ++k) {
    SCOPED_TRACE("pair " + std::to_string(k));
    const ULONG c = 2 * k;
    const ULONGLONG pairBus = ULONGLONG{device->m_dwVideoHighBuffer[c]} << 32 | device->m_dwVideoBuffer[c];
    EXPECT_EQ(static_cast<ULONGLONG>(device->m_PairBufferPhys[k].QuadPart), pairBus);
    // The whole pair, audio areas included, lies in the one 512 MiB range its window opens.
    EXPECT_EQ(pairBus >> 29, (pairBus + 2 * kArea - 1) >> 29);
    EXPECT_EQ(machine.Board().PeekRegister(simreg::WindowHigh(k)), device->m_dwVideoHighBuffer[c]);
    EXPECT_EQ(machine.Board().PeekRegister(simreg::WindowLow(k)), device->m_dwVideoBuffer[c] & 0xE0000000);
    for (ULONG half = 0; half < 2; ++half) {
      const ULONG ch = c + half;
      SCOPED_TRACE("channel " + std::to_string(ch));
      const ULONGLONG areaBus = pairBus + half * kArea;
      EXPECT_EQ(device->m_pbyVideoBuffer[ch], device->m_pbyVideoBuffer[c] + half * kArea);
      EXPECT_EQ(device->m_dwVideoBuffer[ch], static_cast<ULONG>(areaBus));
      EXPECT_EQ(device->m_dwVideoHighBuffer[ch], static_cast<ULONG>(areaBus >> 32));
      EXPECT_EQ(device->m_pbyAudioBuffer[ch], device->m_pbyVideoBuffer[ch] + kArea - kAudioArea);
      EXPECT_EQ(device->m_dwAudioBuffer[ch], static_cast<ULONG>(areaBus + kArea - kAudioArea));
      const ULONG window = (k + 1) << 29;
      const ULONG videoAddress = window + (static_cast<ULONG>(areaBus) & 0x1FFFFFFF);
      EXPECT_EQ(machine.Board().PeekRegister(simreg::VideoDmaAddr(ch)), videoAddress);
      EXPECT_EQ(machine.Board().PeekRegister(simreg::AudioDmaAddr(ch)),
                window + (static_cast<ULONG>(areaBus + kArea - kAudioArea) & 0x1FFFFFFF));
      // Each channel's first-part length is read back and logged with its address.
      EXPECT_EQ(platform::DebugLogLinesWith(Hex("[Kestra]Video:[%d] :BUF1=%X  BUF2=%X ?=%X", ch, videoAddress,
                                                kFullHdFirstPart / 16, kFullHdFirstPart / 16))
                    .size(),
                1u);
    }
  }
}

}  // namespace
