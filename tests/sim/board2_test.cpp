// The family-2 board streaming in real time: a frame in four segments, each at the start of its own block, two
// reports per frame with the half latch, the capacity capping each segment, the version word's four-bit board index,
// and the line-in only on the model that has one.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "sim/family2/board2.h"
#include "sim/family2/registers.h"
#include "sim/pattern/pattern_renderer.h"
#include "tests/sim/board_on_bus.h"
#include "tests/sim/fake_bus.h"

namespace {

namespace reg = sim::family2::reg;
using sim_test::BlockBusAddress;
using sim_test::BusEvent;
using sim_test::DeviceAddress;
using sim_test::kAudioAreaOffset;
using sim_test::kBlockBytes;
using sim_test::kLineInAreaOffset;

// 320 x 240 YUY2: F = 76800 pixels, c = F / 4096 = 18, so segments 0 to 2 are 18 x 2048 bytes and segment 3 the
// rest, 43008 bytes: a whole number of 2048-byte units, so it is programmed one unit longer.
constexpr uint32_t kWidth = 320, kHeight = 240;
constexpr uint64_t kFrameBytes = kWidth * kHeight * 2;
constexpr uint64_t kSegmentBytes = 18 * 2048;
constexpr uint64_t kLastSegmentBytes = kFrameBytes - 3 * kSegmentBytes;
constexpr uint64_t kLastSegmentProgrammed = (kLastSegmentBytes / 2048 + 1) * 2048;
constexpr uint8_t kUntouched = 0xEE;

sim::family2::BoardConfig SmallBoard(uint16_t deviceId = sim::family2::kLineInModel) {
  sim::family2::BoardConfig config;
  config.deviceId = deviceId;
  config.input = {.width = kWidth, .height = kHeight, .rate = 100};
  return config;
}

// A family-2 board on a fake bus with its four blocks, programmed as the family's driver programs it.
struct Board2OnBus {
  explicit Board2OnBus(const sim::family2::BoardConfig& config = SmallBoard()) : board(config) {
    const std::vector<uint8_t> marker(kBlockBytes, kUntouched);
    for (unsigned k = 0; k < 4; ++k) {
      bus.AddMemory(BlockBusAddress(k), kBlockBytes);
      bus.WriteMemory(BlockBusAddress(k), marker.data(), marker.size());
    }
    board.Connect(&bus);
    bus.ServiceInterruptsOf(&board);
    bus.KeepData(true);
  }
  ~Board2OnBus() { board.Connect(nullptr); }

  void ProgramAndRun(std::optional<uint32_t> frameCapacity = std::nullopt) {
    sim_test::ProgramBlocks(
        board, [](unsigned k) { return static_cast<uint32_t>((k < 3 ? kSegmentBytes : kLastSegmentProgrammed) / 16); });
    board.WriteRegister(reg::AudioDmaAddr(reg::kLineIn), DeviceAddress(0, BlockBusAddress(0) + kLineInAreaOffset));
    if (frameCapacity) board.WriteRegister(reg::kFrameCapacity, *frameCapacity);
    sim_test::EnableAndRun(board);
  }
  void Enable(uint32_t videoBits, uint32_t audioBits) {
    board.WriteRegister(reg::kAudioEnable, audioBits);
    board.WriteRegister(reg::kVideoEnable, videoBits);
  }
  // The video DMA writes and video interrupts in the order they happened, once `interrupts` video interrupts came.
  std::vector<BusEvent> VideoEvents(size_t interrupts) {
    std::vector<BusEvent> video;
    bus.WaitFor([&](const std::vector<BusEvent>& events) {
      return sim_test::InterruptsWithBit(events, reg::VideoStatusBit(0)).size() >= interrupts;
    });
    board.WriteRegister(reg::kVideoEnable, 0);
    for (const BusEvent& event : bus.Events()) {
      if (event.kind == BusEvent::Kind::kInterrupt && (event.status & reg::VideoStatusBit(0)) != 0)
        video.push_back(event);
      if (event.kind == BusEvent::Kind::kDma && BlockOf(event) && event.busAddress == BlockBusAddress(*BlockOf(event)))
        video.push_back(event);
    }
    return video;
  }
  static std::optional<unsigned> BlockOf(const BusEvent& event) {
    for (unsigned k = 0; k < 4; ++k)
      if (event.busAddress >= BlockBusAddress(k) && event.busAddress < BlockBusAddress(k) + kBlockBytes) return k;
    return std::nullopt;
  }

  sim_test::FakeBus bus;
  sim::family2::Board2 board;
};

std::vector<uint8_t> ExpectedFrame(uint32_t frame) {
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(0, sim::pattern::Layout::kYuy2, kWidth, kHeight, kFrameBytes);
  const uint8_t* data = renderer.Render(frame);
  return std::vector<uint8_t>(data, data + renderer.Bytes());
}

TEST(Board2, AFrameComesInFourSegmentsEachAtTheStartOfItsBlockWithTwoReports) {
  Board2OnBus f;
  f.ProgramAndRun();
  f.Enable(1, 0);
  const std::vector<BusEvent> events = f.VideoEvents(6);
  ASSERT_GE(events.size(), 18u);

  // Per frame: segments 0 and 1, the first-half report (latch 1), segments 2 and 3, the second-half report (latch 0).
  for (size_t frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    const BusEvent* e = &events[6 * frame];
    std::vector<uint8_t> delivered;
    for (unsigned i = 0; i < 6; ++i) {
      const bool report = i == 2 || i == 5;
      ASSERT_EQ(e[i].kind, report ? BusEvent::Kind::kInterrupt : BusEvent::Kind::kDma) << i;
      if (report) {
        EXPECT_EQ(e[i].partStatus[0], i == 2 ? 1u : 0u) << i;
        continue;
      }
      const unsigned segment = i < 2 ? i : i - 1;
      EXPECT_EQ(e[i].busAddress, BlockBusAddress(segment)) << i;
      EXPECT_EQ(e[i].bytes, segment < 3 ? kSegmentBytes : kLastSegmentBytes) << i;
      delivered.insert(delivered.end(), e[i].data.begin(), e[i].data.end());
    }
    // The segments put together are one whole frame of the test picture (frame numbers as the board counts them).
    bool matches = false;
    for (uint32_t n = 0; n < 64 && !matches; ++n) matches = delivered == ExpectedFrame(n);
    EXPECT_TRUE(matches);
  }
  // The pad of segment 3's programmed length is never written.
  const std::vector<uint8_t> pad =
      f.bus.ReadMemory(BlockBusAddress(3) + kLastSegmentBytes, kLastSegmentProgrammed - kLastSegmentBytes);
  EXPECT_EQ(pad, std::vector<uint8_t>(pad.size(), kUntouched));
}

TEST(Board2, TheFrameCapacityCapsEachSegment) {
  Board2OnBus f;
  constexpr uint64_t kCapacity = 0x800 * 16;  // 32768 bytes, below every segment
  f.ProgramAndRun(0x800);
  f.Enable(1, 0);
  const std::vector<BusEvent> events = f.VideoEvents(2);
  size_t segments = 0;
  for (const BusEvent& e : events) {
    if (e.kind != BusEvent::Kind::kDma) continue;
    ++segments;
    EXPECT_EQ(e.bytes, kCapacity);
    const std::vector<uint8_t> after = f.bus.ReadMemory(e.busAddress + kCapacity, 16);
    EXPECT_EQ(after, std::vector<uint8_t>(16, kUntouched));
  }
  EXPECT_GE(segments, 4u);
}

TEST(Board2, TheVersionWordCarriesAFourBitBoardIndex) {
  for (uint8_t index : {0, 5, 15}) {
    for (uint8_t version : {121, 122, 123}) {
      sim::family2::BoardConfig config = SmallBoard();
      config.boardIndex = index;
      config.hwVersion = version;
      config.transport = 1;
      sim::family2::Board2 board(config);
      EXPECT_EQ(board.ReadRegister(reg::kHwVersion), 1u << 28 | uint32_t{index} << 24 | uint32_t{version} << 8)
          << int{index} << " " << int{version};
    }
  }
}

TEST(Board2, OnlyTheLineInModelDeliversLineInHalves) {
  for (uint16_t deviceId : {0x1201, 0x1205}) {
    SCOPED_TRACE(deviceId);
    Board2OnBus f(SmallBoard(deviceId));
    f.ProgramAndRun();
    f.Enable(0, 1u << 0 | 1u << reg::kLineIn);
    ASSERT_TRUE(f.bus.WaitFor([](const std::vector<BusEvent>& events) {
      return sim_test::InterruptsWithBit(events, reg::AudioStatusBit(0)).size() >= 4;
    }));
    f.Enable(0, 0);
    const std::vector<BusEvent> lineIn = sim_test::InterruptsWithBit(f.bus.Events(), reg::AudioStatusBit(reg::kLineIn));
    if (deviceId == sim::family2::kLineInModel) {
      EXPECT_FALSE(lineIn.empty());
    } else {
      EXPECT_TRUE(lineIn.empty());
    }
  }
}

}  // namespace
