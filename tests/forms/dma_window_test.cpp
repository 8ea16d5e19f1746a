// The DMA blocks' address windows on a simulated family-1 board: a block the allocator places across a 512 MiB
// boundary is never used, since the board would reach its tail through the next window.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/kernel/debug_log.h"
#include "platform/kernel/dma_memory.h"
#include "sim/pattern/pattern_renderer.h"
#include "sim/pattern/test_picture.h"
#include "tests/family1/family1_fixture.h"

namespace {

using family1_testing::Family1Board;
using family1_testing::SlotClient;
using test_support::WaitUntil;

constexpr ULONG kWidth = 1920;
constexpr ULONG kHeight = 1080;
// The first block allocated would start 4 KiB below a window boundary.
constexpr uint64_t kCrossingBus = 0x20000000ull - 0x1000;

bool CrossesWindow(const platform::CommonBufferInfo& buffer) {
  return buffer.busAddress >> 29 != (buffer.busAddress + buffer.bytes - 1) >> 29;
}

sim::family1::BoardConfig OneInput() {
  sim::family1::BoardConfig config;
  config.deviceId = pci_ids::family1::kDual;
  config.inputs[0] = sim::InputState{true, kWidth, kHeight, false, family1_testing::kInputRate, false};
  return config;
}

// The crossing block is replaced by one inside a window; the channel whose block it was captures whole frames and
// the board writes nowhere else.
TEST(DmaWindows, ABlockAcrossAWindowBoundaryIsReplacedAndTheChannelCapturesWholeFrames) {
  const uint64_t straysBefore = platform::StrayDmaCount();
  platform::PlaceNextCommonBufferAt(kCrossingBus);
  Family1Board machine(OneInput());
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family1::Device* device = machine.Device();
  const std::vector<platform::CommonBufferInfo> live = platform::LiveCommonBuffers();
  EXPECT_EQ(live.size(), static_cast<size_t>(device->m_nDmaBlocks));
  for (const platform::CommonBufferInfo& buffer : live) {
    EXPECT_FALSE(CrossesWindow(buffer)) << std::hex << buffer.busAddress;
    EXPECT_NE(buffer.busAddress, kCrossingBus);
  }

  const ULONG frameBytes = 2 * kWidth * kHeight;
  SlotClient client(device, 0, 0);
  device->StartVideoChannel(0);
  ASSERT_TRUE(WaitUntil([&] { return LoadShared(device->m_bNoSignal[0]) == 0; })) << "the input never became stable";
  sim::pattern::PatternRenderer renderer;
  renderer.Configure(0, sim::pattern::Layout::kYuy2, kWidth, kHeight, frameBytes);
  for (int received = 0; received < 3; ++received) {
    std::vector<UCHAR> bytes;
    forms::FrameBufferState state{};
    ASSERT_TRUE(WaitUntil([&] { return client.TakeFrame(bytes, state, frameBytes); }));
    const auto stamp = sim::pattern::DecodeStamp(bytes.data(), kWidth, kHeight, 2 * kWidth);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(std::memcmp(renderer.Render(stamp->frame), bytes.data(), frameBytes), 0) << "frame " << stamp->frame;
  }
  device->StopVideoChannel(0);
  EXPECT_EQ(platform::StrayDmaCount(), straysBefore);
}

// When the replacement crosses a boundary too, the start fails as a failed allocation does and keeps no block.
TEST(DmaWindows, ASecondBlockAcrossAWindowBoundaryFailsTheStartAndKeepsNothing) {
  platform::ClearDebugLog();
  platform::PlaceNextCommonBufferAt(kCrossingBus);
  platform::PlaceNextCommonBufferAt(2 * 0x20000000ull - 0x1000);
  {
    Family1Board machine(OneInput());
    EXPECT_EQ(machine.Start(), STATUS_UNSUCCESSFUL);
    EXPECT_TRUE(platform::DebugLogContains("m_pbyVideoBuffer[0] mem Allocate Fail ************"));
    EXPECT_TRUE(platform::LiveCommonBuffers().empty());
  }
}

}  // namespace
