// A started family-5 board's filters: an "HDVideo" and an "HDAudio" factory per input, numbered across boards by the
// board index, each audio filter naming its own input's audio; and the video filter's Match Input and channel
// property, answered from the detected input format whether the channel runs or not, as an application opens them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/families/f5/audio/audio_descriptors.h"
#include "driver/families/f5/video/family5_ranges.h"
#include "driver/families/f5/video/video_filter.h"
#include "platform/ks/filter_factory.h"
#include "tests/family5/family5_fixture.h"
#include "tests/family5/filter_client.h"

namespace {

using family5_testing::ConfigWith;
using family5_testing::Factories;
using family5_testing::Family5Board;
using family5_testing::Input;
using family5_testing::Numbered;
using family5_testing::OpenFilter;
using family5_testing::SetMatchInput;
using test_support::WaitUntil;

std::u16string NameOf(PKSFILTERFACTORY factory) { return platform::FactoryRecordOf(factory, "test")->referenceString; }

TEST(FilterFactories, EachInputHasItsVideoAndItsOwnAudioFilterNumberedByTheBoardIndex) {
  for (const uint8_t index : {1, 3}) {
    SCOPED_TRACE("index " + std::to_string(index));
    sim::family5::BoardConfig config = ConfigWith();
    config.boardIndex = index;
    Family5Board machine(config, Factories::kFamily);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family5::Device* device = machine.Device();
    for (ULONG ch = 0; ch < 4; ++ch) {
      SCOPED_TRACE("channel " + std::to_string(ch));
      const ULONG n = ch + 4 * index;
      PKSFILTERFACTORY video = device->m_pVideoFactory[ch];
      ASSERT_NE(video, nullptr);
      EXPECT_TRUE(NameOf(video) == Numbered(u"HDVideo", n + 1));
      EXPECT_EQ(video->FilterDescriptor, &family5::VideoFilterDescriptors[ch]);
      EXPECT_EQ(video->FilterDescriptor->ComponentId->Version, ch + 1);
      PKSFILTERFACTORY audio = device->m_pAudioFactory[ch];
      ASSERT_NE(audio, nullptr);
      EXPECT_TRUE(NameOf(audio) == Numbered(u"HDAudio", n + 1));
      EXPECT_EQ(audio->FilterDescriptor, &family5::AudioFilterDescriptors[n]);
      // The audio filter captures the embedded audio of the input it is numbered with.
      EXPECT_EQ(audio->FilterDescriptor->ComponentId->Version, ch + 1);
      EXPECT_EQ(audio->FilterDescriptor->ComponentId->Revision, ch + 21);
    }
    EXPECT_EQ(device->m_pAudioFactory[family5::Description::kLineInIndex], nullptr);
    ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
    for (PKSFILTERFACTORY factory : device->m_pVideoFactory) EXPECT_EQ(factory, nullptr);
    for (PKSFILTERFACTORY factory : device->m_pAudioFactory) EXPECT_EQ(factory, nullptr);
  }
}

// The rows of the family's own list at the front of a filter's list, in order.
std::vector<ULONG> LeadingRows(const std::vector<KS_DATARANGE_VIDEO>& ranges, size_t count) {
  std::vector<ULONG> rows;
  for (size_t i = 0; i < count && i < ranges.size(); ++i) {
    for (ULONG row = 0; row < family5::kVideoRangeCount; ++row) {
      if (std::memcmp(&ranges[i], &family5::VideoDataRanges.Ranges[row], sizeof ranges[i]) == 0) {
        rows.push_back(row);
        break;
      }
    }
  }
  return rows;
}

// Idle channels of a board in the 12-bit transport, Match Input set: the filter of each lists the first YUY2 row of its input's size
// first (at 60 where there is one), and its property answers the input's size.
TEST(MatchInput, TheFirstYuy2RowOfTheDetectedSizeMovesToTheFrontOnIdleChannels) {
  const struct {
    sim::InputState input;
    ULONG width, height;           // the property's answer
    std::vector<ULONG> leading;  // the list's first rows
  } cases[4] = {
      {Input(3840, 2160), 3840, 2160, {1, 0, 2}},        // no 3840 x 2160 YUY2 row at 60: the first one, at 30
      {Input(2560, 1440), 2560, 1440, {5, 0, 1}},        // the one at 60
      {Input(1920, 540, true), 1920, 1080, {0, 1, 2}},   // a field input is matched by its frame: row 0 stays
      {Input(3840, 1600), 3840, 1600, {0, 1, 2}},        // no YUY2 row of that size
  };
  sim::family5::BoardConfig config = ConfigWith(Input(1920, 1080), 1);
  for (ULONG ch = 0; ch < 4; ++ch) config.inputs[ch] = cases[ch].input;
  Family5Board machine(config, Factories::kFamily);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family5::Device* device = machine.Device();
  SetMatchInput(device);
  for (ULONG ch = 0; ch < 4; ++ch) {
    SCOPED_TRACE("channel " + std::to_string(ch));
    ASSERT_TRUE(WaitUntil([&] { return device->DetectedFormat(ch) == (cases[ch].height << 16 | cases[ch].width); }));
    OpenFilter filter(device, ch);
    ASSERT_EQ(filter.Status(), STATUS_SUCCESS);
    const CaptureChannelInfo info = filter.ChannelInfo();
    EXPECT_EQ(info.Channel, ch + 1);
    EXPECT_EQ(info.Width, cases[ch].width);
    EXPECT_EQ(info.Height, cases[ch].height);
    EXPECT_EQ(info.MftSupported, 0u);
    const std::vector<KS_DATARANGE_VIDEO> ranges = filter.Ranges();
    ASSERT_EQ(ranges.size(), family5::kVideoRangeCount);
    EXPECT_EQ(LeadingRows(ranges, 3), cases[ch].leading);
  }
}

// With Match Input set but no detected format (no signal, an input the channel refuses, or a board in D3) the list
// keeps its order and the property answers the channel with zero width and height.
TEST(MatchInput, WithoutADetectedFormatTheOrderStaysAndThePropertyAnswersZeros) {
  sim::InputState noSignal = Input(1920, 1080);
  noSignal.signalPresent = false;
  sim::family5::BoardConfig config = ConfigWith(Input(2560, 1440));
  config.inputs[0] = noSignal;
  config.inputs[1] = Input(3840, 2160);  // larger than a block in YUY2
  Family5Board machine(config, Factories::kFamily);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family5::Device* device = machine.Device();
  SetMatchInput(device);
  ASSERT_TRUE(WaitUntil([&] { return device->DetectedFormat(3) == 0x05A00A00u; }));
  const auto expectNothingDetected = [&](ULONG ch) {
    SCOPED_TRACE("channel " + std::to_string(ch));
    OpenFilter filter(device, ch);
    ASSERT_EQ(filter.Status(), STATUS_SUCCESS);
    const CaptureChannelInfo info = filter.ChannelInfo();
    EXPECT_EQ(info.Channel, ch + 1);
    EXPECT_EQ(info.Width, 0u);
    EXPECT_EQ(info.Height, 0u);
    EXPECT_EQ(LeadingRows(filter.Ranges(), 3), (std::vector<ULONG>{0, 1, 2}));
  };
  expectNothingDetected(0);
  expectNothingDetected(1);

  // Channel 3 shows 2560 x 1440, first in its list, until the board goes to D3.
  {
    OpenFilter filter(device, 3);
    EXPECT_EQ(filter.ChannelInfo().Width, 2560u);
    EXPECT_EQ(LeadingRows(filter.Ranges(), 1), std::vector<ULONG>{5});
  }
  machine.Machine().SetPower(machine.Node(), PowerDeviceD3);
  expectNothingDetected(3);
  machine.Machine().SetPower(machine.Node(), PowerDeviceD0);
}

}  // namespace
