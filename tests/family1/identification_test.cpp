// Starting a family-1 board: identification for each firmware branch, channel counts, the start-up register
// sequence, and the log lines of a start.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/debug_log.h"
#include "sim/family1/registers.h"
#include "tests/family1/family1_fixture.h"

namespace {

using family1_testing::Family1Board;
namespace simreg = sim::family1::reg;

struct VersionCase {
  const char* name;
  USHORT deviceId;
  uint8_t hw, minor;
  bool choosesTransport;
  bool fastLink;
  ULONG transport;
  ULONG referenceNv12, extendedStatus, hwProcAmp;
  uint32_t frameCapacity;       // as the board holds it after start: 0 when never written
  const char* selectionLog;     // nullptr when no selection line is expected
};

TEST(Identification, EachFirmwareBranchSetsItsFlagsAndTransport) {
  const VersionCase cases[] = {
      {"121", pci_ids::family1::kDual, 121, 0, false, true, 0, 0, 0, 0, 0, nullptr},
      {"122", pci_ids::family1::kDual, 122, 0, false, true, 0, 0, 1, 0, 288000, nullptr},
      {"122_single", pci_ids::family1::kSingle, 122, 0, false, true, 0, 0, 0, 0, 0, nullptr},
      {"123", pci_ids::family1::kDual, 123, 0, false, true, 0, 0, 1, 1, 288000, nullptr},
      {"123.1_fixed", pci_ids::family1::kDual, 123, 1, false, false, 0, 0, 1, 1, 288000, nullptr},
      {"123.1_slow_link", pci_ids::family1::kDual, 123, 1, true, false, 1, 1, 1, 1, 288000,
       "[ZR] HW=123.1 selection=auto Link=2.5GT/s transport=12bpp reference NV12"},
      {"123.1_fast_link", pci_ids::family1::kDual, 123, 1, true, true, 0, 0, 1, 1, 288000,
       "[ZR] HW=123.1 selection=auto Link=5GT/s transport=16bpp YUY2"},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ClearDebugLog();
    sim::family1::BoardConfig config;
    config.deviceId = c.deviceId;
    config.hwVersion = c.hw;
    config.hwMinor = c.minor;
    config.choosesTransport = c.choosesTransport;
    config.link5GTs = c.fastLink;
    config.linkConfigLowBits = 0x35;
    Family1Board machine(config);
    machine.Board().TraceRegisters(true);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family1::Device* device = machine.Device();
    EXPECT_EQ(device->HW_VER, c.hw);
    EXPECT_EQ(device->m_nHwMinor, c.minor);
    EXPECT_EQ(device->m_nTransport, c.transport);
    EXPECT_EQ(device->m_bReferenceNv12, c.referenceNv12);
    EXPECT_EQ(device->m_bExtendedStatus, c.extendedStatus);
    EXPECT_EQ(device->m_bHwProcAmp, c.hwProcAmp);
    EXPECT_EQ(machine.Board().PeekRegister(simreg::kFrameCapacity), c.frameCapacity);
    EXPECT_EQ(platform::DebugLogContains("[ZR] HW=123.1 selection="), c.selectionLog != nullptr);
    if (c.selectionLog != nullptr) {
      EXPECT_TRUE(platform::DebugLogContains(c.selectionLog));
    }

    // The link configuration is written only when the board chooses its transport: the low seven bits as read,
    // bit 7 for a 2.5 GT/s link, bit 16 clear.
    std::vector<uint32_t> linkWrites;
    for (const sim::family1::RegisterAccess& access : machine.Board().TakeTrace())
      if (access.write && access.offset == simreg::kLinkConfig) linkWrites.push_back(access.value);
    if (c.choosesTransport) {
      ASSERT_EQ(linkWrites.size(), 1u);
      EXPECT_EQ(linkWrites[0], 0x35u | (c.fastLink ? 0u : 0x80u));
    } else {
      EXPECT_TRUE(linkWrites.empty());
    }
  }
}

TEST(Identification, ChannelCountsFollowTheDeviceIdAndTheBoardNamesItsVersions) {
  for (const dispatch::HardwareIdEntry& row : dispatch::kHardwareIdTable) {
    if (row.BoardFamily != 1) continue;
    SCOPED_TRACE(row.DeviceId);
    platform::ClearDebugLog();
    sim::family1::BoardConfig config;
    config.deviceId = row.DeviceId;
    config.linkLanes = 8;
    config.link5GTs = false;
    Family1Board machine(config);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    const sim::family1::ChannelCounts expected = sim::family1::ChannelCountsOf(row.DeviceId);
    EXPECT_EQ(machine.Device()->m_nVideoChannels, expected.video);
    EXPECT_EQ(machine.Device()->m_nLineIn, expected.lineIn);
    EXPECT_EQ(machine.Device()->m_wVendorId, row.VendorId);
    EXPECT_EQ(machine.Device()->m_wDeviceId, row.DeviceId);
    EXPECT_TRUE(platform::DebugLogContains("[VYX]Version:6.2"));
    EXPECT_TRUE(platform::DebugLogContains("[ZR]GetHardWare HW_VER=123 YUV=0-V[66051] "));
    EXPECT_TRUE(platform::DebugLogContains("[ZR]1 CTL PCIE-X8(2Gbs)"));
    EXPECT_EQ(platform::DebugLogLinesWith("start status=00000000").size(), 1u);
  }
}

using Write = std::pair<uint32_t, uint32_t>;

std::vector<Write> Writes(const std::vector<sim::family1::RegisterAccess>& trace) {
  std::vector<Write> writes;
  for (const auto& access : trace)
    if (access.write) writes.emplace_back(access.offset, access.value);
  return writes;
}

// Whether `expected` occurs in `writes` in order (other writes may come between).
bool InOrder(const std::vector<Write>& writes, const std::vector<Write>& expected) {
  size_t next = 0;
  for (const Write& write : writes)
    if (next < expected.size() && write == expected[next]) ++next;
  return next == expected.size();
}

TEST(StartSequence, ProgramsEveryWindowBeforeResettingAndRunningTheEngine) {
  sim::family1::BoardConfig config;
  config.deviceId = pci_ids::family1::kSingle;  // one input: still four blocks and four windows
  Family1Board machine(config);
  machine.Board().TraceRegisters(true);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family1::Device* device = machine.Device();
  const std::vector<Write> writes = Writes(machine.Board().TakeTrace());

  std::vector<Write> expected = {{simreg::kControl, 0}, {simreg::kControl, 0x10}, {simreg::kControl, 0}};
  for (unsigned k = 0; k < 4; ++k) {
    const PHYSICAL_ADDRESS bus = device->m_DmaBlockPhys[k];
    expected.emplace_back(simreg::WindowHigh(k), static_cast<uint32_t>(bus.HighPart));
    expected.emplace_back(simreg::WindowLow(k), bus.LowPart & 0xE0000000u);
    expected.emplace_back(simreg::VideoDmaAddr(k), ((k + 1) << 29) + (bus.LowPart & 0x1FFFFFFFu));
    expected.emplace_back(simreg::PartLength(k), 2072576u / 16);
    expected.emplace_back(simreg::AudioDmaAddr(k), ((k + 1) << 29) + ((bus.LowPart + 0x500000 - 0xA000) & 0x1FFFFFFFu));
  }
  // Only the status bits of the board's one input: its frame parts (bit 0) and its audio halves (bit 8).
  expected.insert(expected.end(), {{simreg::kIntEnable, 0x101}, {simreg::kIntEnable, 0x101},
                                   {simreg::kControl, 0x80000000}, {simreg::kControl, 0x80FFFFFF},
                                   {simreg::kControl, 0x13}});
  EXPECT_TRUE(InOrder(writes, expected));
  EXPECT_EQ(machine.Board().Counters().dmaErrors, 0u);
}

TEST(StartSequence, ChannelStartAndStopSetAndClearOnlyTheirEnableBit) {
  sim::family1::BoardConfig config;
  config.deviceId = pci_ids::family1::kDual;
  config.inputs[1].signalPresent = false;  // no signal: the stop handshake is answered by status bits alone
  Family1Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family1::Device* device = machine.Device();
  device->StartVideoChannel(0);
  device->StartVideoChannel(1);
  EXPECT_EQ(machine.Board().PeekRegister(simreg::kVideoEnable) & 3u, 3u);
  device->StopVideoChannel(1);
  EXPECT_EQ(machine.Board().PeekRegister(simreg::kVideoEnable) & 3u, 1u);
  device->StopVideoChannel(1);  // never started again: returns at once
  device->StopVideoChannel(0);
  EXPECT_EQ(machine.Board().PeekRegister(simreg::kVideoEnable) & 3u, 0u);
}

}  // namespace
