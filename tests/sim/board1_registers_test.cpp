// The family-1 board's registers driven directly: identity, inputs, status and the line, reset, idle, loss and power.
#include <gtest/gtest.h>

#include <vector>

#include "sim/family1/board1.h"
#include "sim/product_line.h"
#include "sim/family1/registers.h"
#include "tests/sim/board_on_bus.h"

namespace {

namespace reg = sim::family1::reg;
namespace ids = sim::family1;
using sim::family1::Board1;
using sim::family1::BoardConfig;
using sim::family1::ChannelCounts;
using sim_test::BoardOnBus;

constexpr uint32_t kAllOnes = 0xFFFFFFFF;

TEST(Board1Identity, ChannelCountsFollowTheDeviceId) {
  struct Case {
    uint16_t deviceId;
    ChannelCounts counts;
  } cases[] = {{ids::kDual, {2, 0}},        {ids::kDualB, {2, 0}},       {ids::kQuadLineIn, {4, 1}},
               {ids::kQuadLineInB, {4, 1}}, {ids::kQuadLineInC, {4, 1}}, {ids::kSingle, {1, 0}},
               {ids::kSingleLineIn, {1, 1}}, {ids::kDualLineIn, {2, 1}},  {0x1109, {4, 0}}, {0x1234, {4, 0}}};
  for (const Case& c : cases) {
    BoardConfig config;
    config.deviceId = c.deviceId;
    Board1 board(config);
    EXPECT_EQ(board.Channels(), c.counts) << std::hex << c.deviceId;
    EXPECT_EQ(board.ReadConfigDword(0), static_cast<uint32_t>(c.deviceId) << 16 | sim::kVendorCurrent);
  }
}

TEST(Board1Identity, VersionAndLinkRegistersReportTheConfiguration) {
  struct Case {
    uint8_t hwVersion, minor, boardIndex, transport;
    bool fast;
    unsigned lanes;
    uint32_t version, link;
  } cases[] = {
      {123, 0, 0, 0, true, 4, 0x00007B00, 0x5},
      {121, 2, 3, 2, false, 1, 0x23027900, 0x0},
      {122, 1, 1, 1, true, 8, 0x11017A00, 0x7},
      {123, 1, 2, 0, false, 2, 0x02017B00, 0x2},
  };
  for (const Case& c : cases) {
    BoardConfig config;
    config.hwVersion = c.hwVersion;
    config.hwMinor = c.minor;
    config.boardIndex = c.boardIndex;
    config.transport = c.transport;
    config.link5GTs = c.fast;
    config.linkLanes = c.lanes;
    config.versionV = 0x1234;
    Board1 board(config);
    EXPECT_EQ(board.ReadRegister(reg::kHwVersion), c.version);
    EXPECT_EQ(board.ReadRegister(reg::kLinkStatus), c.link);
    EXPECT_EQ(board.ReadRegister(reg::kVersionV), 0x1234u);
  }
}

TEST(Board1Identity, TheBoardPicksItsTransportWhenTheDriverWritesTheLinkConfiguration) {
  struct Case {
    bool chooses;
    uint32_t written;
    uint32_t transport;
    uint32_t linkConfig;
  } cases[] = {
      {true, 0x80 | 0x15, 1, 0x10000 | 0x95},  // 2.5 GT/s: the 12-bit transport
      {true, 0x15, 0, 0x10000 | 0x15},
      {false, 0x80, 2, 0x80},  // a board that does not choose keeps its transport
  };
  for (const Case& c : cases) {
    BoardConfig config;
    config.hwMinor = 1;
    config.transport = 2;
    config.choosesTransport = c.chooses;
    config.linkConfigLowBits = 0x15;
    Board1 board(config);
    EXPECT_EQ(board.ReadRegister(reg::kLinkConfig), c.chooses ? 0x10015u : 0x15u);
    board.WriteRegister(reg::kLinkConfig, c.written);
    EXPECT_EQ(board.ReadRegister(reg::kHwVersion) >> reg::kTransportShift, c.transport);
    EXPECT_EQ(board.ReadRegister(reg::kLinkConfig), c.linkConfig);
  }
}

TEST(Board1Inputs, InputRegistersShowThePresentChannelsOnly) {
  BoardConfig config;
  config.deviceId = ids::kDual;
  config.inputs[0] = {.width = 1920, .height = 540, .interlaced = true, .rate = 50, .hdcp = true};
  config.inputs[1] = {.signalPresent = false, .width = 720, .height = 240, .interlaced = true, .rate = 60};
  config.inputs[2] = {.signalPresent = true, .width = 1280, .height = 720, .hdcp = true};  // no such input
  Board1 board(config);
  EXPECT_EQ(board.ReadRegister(reg::kInputStatus), 0x301u);
  EXPECT_EQ(board.ReadRegister(reg::kHdcpStatus), 0x1u);
  EXPECT_EQ(board.ReadRegister(reg::InputSize(0)), 1920u | 540u << 16);
  EXPECT_EQ(board.ReadRegister(reg::InputSize(1)), 720u | 240u << 16);
  EXPECT_EQ(board.ReadRegister(reg::InputRate(0)), 50u);
  EXPECT_EQ(board.ReadRegister(reg::InputSize(2)), 0u);
  EXPECT_EQ(board.ReadRegister(reg::InputRate(2)), 0u);

  board.SetInput(1, {.signalPresent = true, .width = 1280, .height = 720, .rate = 30});
  EXPECT_EQ(board.ReadRegister(reg::kInputStatus), 0x103u);
  EXPECT_EQ(board.ReadRegister(reg::InputSize(1)), 1280u | 720u << 16);
  EXPECT_EQ(board.ReadRegister(reg::InputRate(1)), 30u);
}

TEST(Board1Inputs, PictureAndOutputRegistersKeepWhatWasWritten) {
  Board1 board;
  EXPECT_EQ(board.ReadRegister(reg::ProcAmp(2)), 0x80808080u);
  board.WriteRegister(reg::ProcAmp(2), 0x11223344);
  board.WriteRegister(reg::OutputSize(3), 1280 | 720 << 16);
  board.WriteRegister(reg::OutputRate(3), 30);
  board.WriteRegister(reg::kFrameCapacity, 288000);
  EXPECT_EQ(board.ReadRegister(reg::ProcAmp(2)), 0x11223344u);
  EXPECT_EQ(board.ReadRegister(reg::ProcAmp(1)), 0x80808080u);
  EXPECT_EQ(board.ReadRegister(reg::OutputSize(3)), 1280u | 720u << 16);
  EXPECT_EQ(board.ReadRegister(reg::OutputRate(3)), 30u);
  EXPECT_EQ(board.ReadRegister(reg::kFrameCapacity), 288000u);
}

TEST(Board1Status, WriteOneClearsAndTheLevelLineFollowsStatusAndEnable) {
  BoardOnBus f;
  f.board.RaiseStatus(reg::VideoStatusBit(0) | reg::AudioStatusBit(0));
  EXPECT_EQ(f.Read(reg::kIntStatus), 0x101u);
  EXPECT_FALSE(f.bus.LineAsserted());  // nothing enabled yet
  EXPECT_EQ(f.Read(reg::kControl) & reg::kControlInterruptPending, 0u);

  f.Write(reg::kIntEnable, 0x1);
  EXPECT_TRUE(f.bus.LineAsserted());
  EXPECT_TRUE(f.board.InterruptLineAsserted());
  EXPECT_NE(f.Read(reg::kControl) & reg::kControlInterruptPending, 0u);

  f.Write(reg::kIntStatus, 0x100);  // clears the audio bit only
  EXPECT_EQ(f.Read(reg::kIntStatus), 0x1u);
  EXPECT_TRUE(f.bus.LineAsserted());
  f.Write(reg::kIntStatus, 0x1);
  EXPECT_EQ(f.Read(reg::kIntStatus), 0u);
  EXPECT_FALSE(f.bus.LineAsserted());
  EXPECT_EQ(f.Read(reg::kControl) & reg::kControlInterruptPending, 0u);

  f.board.RaiseStatus(reg::VideoStatusBit(1));  // not enabled: status only
  EXPECT_EQ(f.Read(reg::kIntStatus), 0x2u);
  EXPECT_FALSE(f.bus.LineAsserted());
}

TEST(Board1Status, ALatchedLineGivesEveryNewStatusBitItsOwnEdge) {
  struct Case {
    bool latched;
    size_t edges;
  } cases[] = {{false, 1}, {true, 2}};
  for (const Case& c : cases) {
    BoardOnBus f;
    f.board.Connect(nullptr);
    f.board.resources().interruptLatched = c.latched;
    f.board.Connect(&f.bus);
    f.Write(reg::kIntEnable, 0x3);
    f.board.RaiseStatus(0x1);
    f.board.RaiseStatus(0x2);  // arrives while the line is up
    f.board.RaiseStatus(0x2);  // already pending: no new event
    EXPECT_EQ(f.bus.RisingEdges(), c.edges) << c.latched;
    EXPECT_TRUE(f.bus.LineAsserted());
    f.Write(reg::kIntStatus, 0x3);
    EXPECT_FALSE(f.bus.LineAsserted());
  }
}

TEST(Board1Control, ResetClearsStatusAndRunButKeepsAddressesLengthsAndEnables) {
  BoardOnBus f;
  std::vector<std::pair<uint32_t, uint32_t>> kept;
  for (unsigned k = 0; k < 4; ++k) {
    kept.push_back({reg::WindowHigh(k), 0x10 + k});
    kept.push_back({reg::WindowLow(k), 0x40000000u + k});
    kept.push_back({reg::VideoDmaAddr(k), ((k + 1) << 29) + 0x1000 * k});
    kept.push_back({reg::PartLength(k), 0x1FA00 + k});
  }
  for (unsigned a = 0; a < 5; ++a) kept.push_back({reg::AudioDmaAddr(a), 0x20000000u + 0x100 * a});
  kept.push_back({reg::kVideoEnable, 0xF});
  kept.push_back({reg::kAudioEnable, 0x1F});
  kept.push_back({reg::kIntEnable, 0x3FFFF});
  for (const auto& [offset, value] : kept) f.Write(offset, value);
  f.Write(reg::kControl, 0x13);
  f.board.RaiseStatus(0x1);
  ASSERT_NE(f.Read(reg::kControl) & reg::kControlRunning, 0u);

  f.Write(reg::kControl, reg::kControlReset);
  EXPECT_EQ(f.Read(reg::kControl) & (reg::kControlRunning | reg::kControlInterruptPending), 0u);
  EXPECT_EQ(f.Read(reg::kIntStatus), 0u);
  EXPECT_FALSE(f.bus.LineAsserted());
  f.Write(reg::kControl, 0x80FFFFFF);
  EXPECT_EQ(f.Read(reg::kControl) & reg::kControlRunning, 0u);  // released, waiting for run
  for (const auto& [offset, value] : kept) EXPECT_EQ(f.Read(offset), value) << std::hex << offset;
  f.Write(reg::kControl, 0x13);
  EXPECT_NE(f.Read(reg::kControl) & reg::kControlRunning, 0u);
}

TEST(Board1Control, AnIdleRequestClearsTheBusyBitUnlessTheEngineNeverDrains) {
  struct Case {
    bool neverDrains, faultsOn, busyAfterIdle;
  } cases[] = {{false, true, false}, {true, true, true}, {true, false, false}};
  for (const Case& c : cases) {
    BoardOnBus f;
    f.board.ChangeFaults([&](sim::FaultKnobs& k) {
      k.idleNeverCompletes = c.neverDrains;
      k.active = c.faultsOn;
    });
    f.Write(reg::kControl, 0x13);
    EXPECT_EQ(f.Read(reg::kControl) & (reg::kControlRunning | reg::kControlDmaBusy),
              reg::kControlRunning | reg::kControlDmaBusy);
    f.Write(reg::kControl, reg::kControlIdleRequest);
    EXPECT_EQ(f.Read(reg::kControl) & reg::kControlRunning, 0u);
    EXPECT_EQ((f.Read(reg::kControl) & reg::kControlDmaBusy) != 0, c.busyAfterIdle) << c.neverDrains << c.faultsOn;
    f.Write(reg::kControl, reg::kControlReset);
    EXPECT_EQ(f.Read(reg::kControl) & reg::kControlDmaBusy, 0u);
  }
}

TEST(Board1Control, TheBusyBitStaysSetUntilATransferUnderWayHasLanded) {
  BoardOnBus f;
  f.bus.ServiceInterruptsOf(&f.board);
  f.ProgramAndRun(2560);
  f.bus.HoldTransfers();
  f.SetBits(reg::kVideoEnable, 1u << 0);
  ASSERT_TRUE(f.bus.WaitForHeldTransfer());

  f.Write(reg::kControl, reg::kControlIdleRequest);
  EXPECT_EQ(f.Read(reg::kControl) & (reg::kControlRunning | reg::kControlDmaBusy), reg::kControlDmaBusy);
  f.bus.ReleaseTransfers();
  ASSERT_TRUE(f.WaitUntilIdle());
  const sim::VideoCounters counters = f.board.Counters().video[0];
  EXPECT_EQ(counters.partsWritten, 1u);    // the transfer under way finished ...
  EXPECT_EQ(counters.partsSignalled, 0u);  // ... but the stopped engine reported nothing
}

TEST(Board1Loss, AVanishedBoardReadsAllOnesDropsWritesAndItsLine) {
  BoardOnBus f;
  f.Write(reg::kIntEnable, 0x1);
  f.Write(reg::PartLength(0), 0x1234);
  f.board.RaiseStatus(0x1);
  ASSERT_TRUE(f.bus.LineAsserted());
  f.board.TraceRegisters(true);

  f.board.Vanish();
  EXPECT_FALSE(f.bus.LineAsserted());
  for (uint32_t offset : {reg::kControl, reg::kIntStatus, reg::kHwVersion, reg::PartLength(0), 0x8000u})
    EXPECT_EQ(f.Read(offset), kAllOnes) << std::hex << offset;
  f.Write(reg::PartLength(0), 0x5678);
  EXPECT_EQ(f.board.PeekRegister(reg::PartLength(0)), 0x1234u);
  for (const sim::family1::RegisterAccess& access : f.board.TakeTrace()) EXPECT_FALSE(access.answered);
}

TEST(Board1Power, OutsideD0TheBoardIsSilentAndBackInD0ItKeepsOrLosesItsState) {
  struct Case {
    bool forgetsEngine, forgetsAddresses;
    uint32_t enablesAfter, partLengthAfter;
    bool runningAfter, lineAfter;
  } cases[] = {
      {false, false, 0x5, 0x1234, true, true},
      {true, false, 0x0, 0x1234, false, false},
      {true, true, 0x0, 0x0, false, false},
  };
  for (const Case& c : cases) {
    BoardOnBus f;
    f.board.ChangeFaults([&](sim::FaultKnobs& k) {
      k.forgetsEngineStateInD3 = c.forgetsEngine;
      k.forgetsAddressesInD3 = c.forgetsAddresses;
    });
    f.Write(reg::PartLength(0), 0x1234);
    f.Write(reg::kIntEnable, 0x100);
    f.Write(reg::kVideoEnable, 0x5);
    f.Write(reg::kControl, 0x13);
    f.board.RaiseStatus(0x100);
    ASSERT_TRUE(f.bus.LineAsserted());

    f.board.PowerStateChanged(4);
    EXPECT_FALSE(f.bus.LineAsserted());
    EXPECT_EQ(f.Read(reg::kControl), kAllOnes);
    EXPECT_EQ(f.Read(reg::kVideoEnable), kAllOnes);
    f.Write(reg::kVideoEnable, 0);  // dropped
    f.board.PowerStateChanged(1);

    EXPECT_EQ(f.Read(reg::kVideoEnable), c.enablesAfter);
    EXPECT_EQ(f.Read(reg::PartLength(0)), c.partLengthAfter);
    EXPECT_EQ((f.Read(reg::kControl) & reg::kControlRunning) != 0, c.runningAfter);
    EXPECT_EQ(f.bus.LineAsserted(), c.lineAfter);
  }
}

TEST(Board1Trace, RecordsEveryAccessInOrderWhileOnAndCountsUndecodedOffsets) {
  BoardOnBus f;
  f.Write(reg::kIntEnable, 0x3FFFF);  // before the trace is on
  f.board.TraceRegisters(true);
  f.Write(reg::kControl, 0);
  f.Read(reg::kHwVersion);
  f.Write(0x4100, 7);  // not a register
  f.Read(0x4102);      // not aligned
  f.board.TraceRegisters(false);
  f.Write(reg::kControl, 0x10);

  const std::vector<sim::family1::RegisterAccess> trace = f.board.TakeTrace();
  ASSERT_EQ(trace.size(), 4u);
  EXPECT_TRUE(trace[0].write);
  EXPECT_EQ(trace[0].offset, reg::kControl);
  EXPECT_EQ(trace[0].value, 0u);
  EXPECT_FALSE(trace[1].write);
  EXPECT_EQ(trace[1].offset, reg::kHwVersion);
  EXPECT_EQ(trace[1].value, 0x00007B00u);
  EXPECT_EQ(trace[2].offset, 0x4100u);
  EXPECT_EQ(trace[3].value, 0u);
  for (size_t i = 1; i < trace.size(); ++i) EXPECT_LE(trace[i - 1].time100ns, trace[i].time100ns);
  for (const auto& access : trace) EXPECT_TRUE(access.answered);
  EXPECT_EQ(f.board.Counters().undecodedAccesses, 2u);
  EXPECT_TRUE(f.board.TakeTrace().empty());
}

}  // namespace
