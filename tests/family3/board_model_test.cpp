// Family 3's board model, version word and start split: what the driver derives from a board's device ID and
// registers, checked against what the simulated boards of the family report.
#include <gtest/gtest.h>

#include "driver/families/f3/device/board_model.h"
#include "driver/families/f3/device/device.h"
#include "driver/families/f3/device/registers.h"
#include "driver/families/f3/device/start_split.h"
#include "sim/board_catalog.h"
#include "sim/family3/board3.h"
#include "sim/product_line.h"

namespace {

using family3::ChannelCountsOf;

TEST(Family3Model, ChannelsAndAudioFollowTheDeviceIdAsTheBoardsHaveThem) {
  const struct {
    USHORT deviceId;
    ULONG videoChannels;
    ULONG hasAudio;
    ULONG interruptEnable;
  } cases[] = {{0x1301, 1, 1, 0x101}, {0x1302, 4, 0, 0xF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deviceId);
    const family3::ChannelCounts counts = ChannelCountsOf(c.deviceId);
    EXPECT_EQ(counts.videoChannels, c.videoChannels);
    EXPECT_EQ(counts.hasAudio, c.hasAudio);
    EXPECT_EQ(family3::reg::InterruptEnableMask(counts.videoChannels, counts.hasAudio), c.interruptEnable);

    const std::optional<sim::BoardShape> shape = sim::SimulatedShape({sim::kVendorCurrent, c.deviceId});
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->videoInputs, counts.videoChannels);
    EXPECT_EQ(shape->lineIns, 0u);
  }
}

// The capacity, extended status and the board's own picture controls come with versions 122 and 123; a failed read
// of all ones reads as version 255.
TEST(Family3Model, VersionFeatures) {
  const struct {
    ULONG hwVersion;
    ULONG writesFrameCapacity, extendedStatus, hwProcAmp;
  } cases[] = {{0, 0, 0, 0}, {121, 0, 0, 0}, {122, 1, 1, 0}, {123, 1, 1, 1}, {255, 1, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hwVersion);
    const family3::VersionFeatures features = family3::VersionFeaturesOf(c.hwVersion);
    EXPECT_EQ(features.writesFrameCapacity, c.writesFrameCapacity);
    EXPECT_EQ(features.extendedStatus, c.extendedStatus);
    EXPECT_EQ(features.hwProcAmp, c.hwProcAmp);
  }
  EXPECT_EQ(family3::kFrameCapacityUnits, 0x18000u);
}

// The driver's fields of the version word, read from simulated boards built with each value: the board index has
// two bits, and the minor version (bits 16-23) stays out of every field.
TEST(Family3Model, VersionWordFieldsAsTheBoardWritesThem) {
  for (uint8_t index : {0, 1, 3}) {
    for (uint8_t transport : {0, 1, 2}) {
      sim::family3::BoardConfig config;
      config.boardIndex = index;
      config.transport = transport;
      config.hwVersion = 122;
      config.hwMinor = 0xFF;
      sim::family3::Board3 board(config);
      const ULONG word = board.ReadRegister(forms::reg::kHwVersion);
      EXPECT_EQ(forms::reg::HwVersionOf(word), 122u) << word;
      EXPECT_EQ(family3::Device::BoardIndexOf(word), index) << word;
      EXPECT_EQ(forms::reg::TransportOf(word), transport) << word;
    }
  }
}

// Before any input is taken, each channel's frame is split as a 720 x 480 frame in the board's transport; the board
// is programmed with the first part in units of 16 bytes.
TEST(Family3Model, StartSplitOf720x480InEachTransport) {
  const struct {
    ULONG transport;
    ULONG first, second, partLengthUnits;
  } cases[] = {{0, 344064, 347136, 21504},
               {1, 258048, 260352, 16128},
               {2, 215040, 216960, 13440},
               {7, 215040, 216960, 13440}};
  for (const auto& c : cases) {
    for (ULONG ch = 0; ch < 4; ++ch) {
      SCOPED_TRACE(testing::Message() << "transport " << c.transport << " channel " << ch);
      const forms::FrameSplit split = family3::StartSplit(c.transport, ch);
      EXPECT_EQ(split.Channel, ch);
      EXPECT_EQ(split.Width, 720u);
      EXPECT_EQ(split.FirstLength, c.first);
      EXPECT_EQ(split.SecondLength, c.second);
      EXPECT_EQ(split.FirstLength % 16, 0u);
      EXPECT_EQ(split.FirstLength / 16, c.partLengthUnits);
    }
  }
}

}  // namespace
