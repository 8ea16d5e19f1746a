// Family 4's board model and version word: what the driver derives from a board's registers and the sizes it
// programs, checked against what the simulated boards of the family report and hold.
#include <gtest/gtest.h>

#include "driver/common/pci_ids.h"
#include "driver/families/f4/device/board_model.h"
#include "driver/families/f4/device/device.h"
#include "driver/families/f4/device/registers.h"
#include "sim/board_catalog.h"
#include "sim/family4/board4.h"
#include "sim/family4/registers.h"
#include "sim/product_line.h"

namespace {

TEST(Family4Model, ChannelsBlocksAndCapacityAsTheBoardHasThem) {
  const std::optional<sim::BoardShape> shape = sim::SimulatedShape({sim::kVendorCurrent, pci_ids::family4::kDual});
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->videoInputs, family4::kVideoChannels);
  EXPECT_EQ(shape->lineIns, 0u);
  EXPECT_EQ(family4::kDmaBlockSize, sim::family4::reg::kBlockBytes);
  EXPECT_EQ(family4::kAudioAreaSize, sim::family4::reg::kAudioAreaBytes);
  // The capacity the driver programs is the most a board that was never given one writes into a part.
  EXPECT_EQ(family4::kFrameCapacityUnits, sim::family4::reg::kLargestPartUnits);
  for (ULONG ch = 0; ch < family4::kVideoChannels; ++ch) {
    EXPECT_EQ(family4::FirstPartBlock(ch), sim::family4::reg::PartBlock(ch, 0));
    EXPECT_EQ(family4::SecondPartBlock(ch), sim::family4::reg::PartBlock(ch, 1));
  }
}

// The capacity, extended status and the board's own picture controls all come with version 123; a failed read of
// all ones reads as version 255.
TEST(Family4Model, VersionFeatures) {
  const struct {
    ULONG hwVersion;
    ULONG features;  // one flag for all three
  } cases[] = {{0, 0}, {121, 0}, {122, 0}, {123, 1}, {124, 1}, {255, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hwVersion);
    const family4::VersionFeatures features = family4::VersionFeaturesOf(c.hwVersion);
    EXPECT_EQ(features.writesFrameCapacity, c.features);
    EXPECT_EQ(features.extendedStatus, c.features);
    EXPECT_EQ(features.hwProcAmp, c.features);
  }
}

// The driver's fields of the version word, read from simulated boards built with each value: the board index has
// two bits, and the minor version (bits 16-23) stays out of every field.
TEST(Family4Model, VersionWordFieldsAsTheBoardWritesThem) {
  for (uint8_t index : {0, 1, 3}) {
    for (uint8_t transport : {0, 1, 2}) {
      sim::family4::BoardConfig config;
      config.boardIndex = index;
      config.transport = transport;
      config.hwVersion = 123;
      config.hwMinor = 0xFF;
      sim::family4::Board4 board(config);
      const ULONG word = board.ReadRegister(forms::reg::kHwVersion);
      EXPECT_EQ(forms::reg::HwVersionOf(word), 123u) << word;
      EXPECT_EQ(family4::Device::BoardIndexOf(word), index) << word;
      EXPECT_EQ(forms::reg::TransportOf(word), transport) << word;
    }
  }
}

}  // namespace
