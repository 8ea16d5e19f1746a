// The board's bus-master path through its address windows, and the due times of its timelines.
#include <gtest/gtest.h>

#include <vector>

#include "sim/dma_engine.h"
#include "sim/frame_clock.h"
#include "tests/sim/fake_bus.h"

namespace {

using sim::AddressWindows;
using sim::TranslateDeviceAddress;

AddressWindows FourWindows() {
  AddressWindows w;
  w.high = {0x0, 0x1, 0x2, 0xFFFFFFFF};
  w.low = {0x40000000, 0x7FF00000, 0xE0001234, 0x00000000};  // the low 29 bits are not part of the base
  return w;
}

TEST(DmaEngine, DeviceAddressesMapThroughTheirWindow) {
  struct Case {
    uint64_t device;
    std::optional<uint64_t> bus;
  } cases[] = {
      {0x20000000, 0x40000000},         {0x20001000, 0x40001000},    {0x3FFFFFFF, 0x5FFFFFFF},
      {0x40000000, 0x160000000},        {0x45678000, 0x165678000},   {0x60000010, 0x2E0000010},
      {0x9FFFFFFF, 0xFFFFFFFF1FFFFFFF}, {0x00000000, std::nullopt},  {0x1FFFFFFF, std::nullopt},
      {0xA0000000, std::nullopt},       {0x100000000, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(TranslateDeviceAddress(FourWindows(), c.device), c.bus) << std::hex << c.device;
}

TEST(DmaEngine, ATransferRunningIntoTheNextWindowContinuesThroughThatWindow) {
  AddressWindows w;
  w.high = {0x1, 0x3, 0, 0};
  w.low = {0x00000000, 0x20000000, 0, 0};
  sim_test::FakeBus bus;
  bus.AddMemory(0x11FFFF000, 0x1000);  // the last 4 KiB of window 0
  bus.AddMemory(0x320000000, 0x1000);  // the first 4 KiB of window 1
  std::vector<uint8_t> data(0x1800);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);

  ASSERT_TRUE(sim::DmaWriteDevice(bus, w, 0x3FFFF000, data.data(), data.size()));
  EXPECT_EQ(bus.ReadMemory(0x11FFFF000, 0x1000), std::vector<uint8_t>(data.begin(), data.begin() + 0x1000));
  EXPECT_EQ(bus.ReadMemory(0x320000000, 0x800), std::vector<uint8_t>(data.begin() + 0x1000, data.end()));

  // Out of the last window: the part inside it lands, the rest is refused.
  bus.AddMemory(0x9FFFF000, 0x1000);
  w.high[3] = 0;
  w.low[3] = 0x80000000;
  EXPECT_FALSE(sim::DmaWriteDevice(bus, w, 0x9FFFF800, data.data(), 0x1000));
  EXPECT_EQ(bus.ReadMemory(0x9FFFF800, 0x800), std::vector<uint8_t>(data.begin(), data.begin() + 0x800));
  EXPECT_TRUE(sim::DmaWriteDevice(bus, w, 0x9FFFF000, data.data(), 0));
}

TEST(Cadence, DueTimesComeFromTheStartWithoutAccumulatedRounding) {
  const sim::Cadence parts(1000, 2 * 60, 1);  // two parts of 60 frames a second
  EXPECT_EQ(parts.Due(0), 1000 + 83333);      // the first part half a frame in
  EXPECT_EQ(parts.Due(1), 1000 + 166666);
  EXPECT_EQ(parts.Due(119), 1000 + 10000000);  // exactly one second after 120 parts
  EXPECT_EQ(parts.Due(120 * 3600 - 1), 1000 + 3600ll * 10000000);

  const sim::Cadence halves(0, 48000, 1024);  // 1024 samples at 48 kHz: 213333.3 units
  EXPECT_EQ(halves.Due(0), 213333);
  EXPECT_EQ(halves.Due(2), 640000);
  EXPECT_EQ(halves.Due(46874), 10000000000);  // 46875 halves are 1000 s
}

}  // namespace
