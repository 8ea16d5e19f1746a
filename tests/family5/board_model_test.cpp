// Family 5's board model and version word: what the driver derives from a board's registers, checked against what
// the simulated board of the family reports and how it lays out its blocks.
#include <gtest/gtest.h>

#include "driver/common/pci_ids.h"
#include "driver/families/f5/device/board_model.h"
#include "driver/families/f5/device/device.h"
#include "driver/families/f5/device/registers.h"
#include "sim/board_catalog.h"
#include "sim/family5/board5.h"
#include "sim/family5/registers.h"
#include "sim/product_line.h"

namespace {

// The block and its audio area as the board lays them out; the capacity the driver programs is exactly what the
// board writes at most when the register is left alone: the video in front of the audio area.
TEST(Family5Model, BlocksAndFrameCapacityAsTheBoardLaysThemOut) {
  EXPECT_EQ(family5::kDmaBlockSize, sim::family5::reg::kBlockBytes);
  EXPECT_EQ(family5::kAudioAreaSize, sim::family5::reg::kAudioAreaBytes);
  EXPECT_EQ(family5::kFrameCapacityUnits, sim::family5::reg::kLargestFrameUnits);
  EXPECT_EQ(family5::kFrameCapacityUnits, 849408u);

  const std::optional<sim::BoardShape> shape = sim::SimulatedShape({sim::kVendorCurrent, pci_ids::family5::kQuad});
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->videoInputs, 4u);
  EXPECT_EQ(shape->lineIns, 0u);
  EXPECT_EQ(family5::reg::InterruptEnableMask(shape->videoInputs), 0xF0Fu);
}

// Extended status, the frame capacity and the board's own picture controls all come with version 123; a failed read
// of all ones reads as version 255.
TEST(Family5Model, VersionFeatures) {
  const struct {
    ULONG hwVersion;
    ULONG extendedStatus, hwProcAmp;
  } cases[] = {{0, 0, 0}, {122, 0, 0}, {123, 1, 1}, {255, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hwVersion);
    const family5::VersionFeatures features = family5::VersionFeaturesOf(c.hwVersion);
    EXPECT_EQ(features.extendedStatus, c.extendedStatus);
    EXPECT_EQ(features.hwProcAmp, c.hwProcAmp);
  }
}

// The driver's fields of the version word, read from simulated boards built with each value: the board index has
// two bits, and the minor version (bits 16-23) stays out of every field.
TEST(Family5Model, VersionWordFieldsAsTheBoardWritesThem) {
  for (uint8_t index : {0, 1, 3}) {
    for (uint8_t transport : {0, 1, 2}) {
      sim::family5::BoardConfig config;
      config.boardIndex = index;
      config.transport = transport;
      config.hwVersion = 123;
      config.hwMinor = 0xFF;
      sim::family5::Board5 board(config);
      const ULONG word = board.ReadRegister(forms::reg::kHwVersion);
      EXPECT_EQ(forms::reg::HwVersionOf(word), 123u) << word;
      EXPECT_EQ(family5::Device::BoardIndexOf(word), index) << word;
      EXPECT_EQ(forms::reg::TransportOf(word), transport) << word;
    }
  }
}

}  // namespace
