// A started family-4 board's filter factories: an "HDVideo" and an "HDAudio" factory per input, numbered across boards
// by the board index, each video filter over its channel's descriptor and each audio filter over the entry of the
// audio set that names its input's audio channel; all removed at stop.
#include <gtest/gtest.h>

#include <string>

#include "driver/families/f4/audio/audio_descriptors.h"
#include "driver/families/f4/video/video_filter.h"
#include "platform/ks/filter_factory.h"
#include "tests/family4/family4_fixture.h"

namespace {

using family4_testing::ConfigWith;
using family4_testing::Factories;
using family4_testing::Family4Board;

std::u16string NameOf(PKSFILTERFACTORY factory) {
  return platform::FactoryRecordOf(factory, "test")->referenceString;
}

TEST(FilterFactories, NamesAndDescriptorsFollowTheBoardIndex) {
  for (const uint8_t boardIndex : {0, 1, 3}) {
    SCOPED_TRACE("index " + std::to_string(boardIndex));
    sim::family4::BoardConfig config = ConfigWith();
    config.boardIndex = boardIndex;
    Family4Board machine(config, Factories::kFamily);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family4::Device* device = machine.Device();
    for (ULONG ch = 0; ch < family4::kMaxVideoChannels; ++ch) {
      SCOPED_TRACE("channel " + std::to_string(ch));
      if (ch >= 2) {
        EXPECT_EQ(device->m_pVideoFactory[ch], nullptr);
        EXPECT_EQ(device->m_pAudioFactory[ch], nullptr);
        continue;
      }
      const ULONG n = ch + 2u * boardIndex;
      const std::u16string number = std::u16string(n + 1 >= 10 ? u"1" : u"") + char16_t(u'0' + (n + 1) % 10);
      PKSFILTERFACTORY video = device->m_pVideoFactory[ch];
      ASSERT_NE(video, nullptr);
      EXPECT_TRUE(NameOf(video) == u"HDVideo" + number);
      EXPECT_EQ(video->FilterDescriptor, &family4::VideoFilterDescriptors[ch]);
      PKSFILTERFACTORY audio = device->m_pAudioFactory[ch];
      ASSERT_NE(audio, nullptr);
      EXPECT_TRUE(NameOf(audio) == u"HDAudio" + number);
      EXPECT_EQ(audio->FilterDescriptor, &family4::AudioFilterDescriptors[n]);
      // The filter serves the audio channel its component Version names: this input's own.
      EXPECT_EQ(audio->FilterDescriptor->ComponentId->Version, ch + 1);
    }
    EXPECT_EQ(device->m_pAudioFactory[family4::Description::kLineInIndex], nullptr);

    ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
    for (PKSFILTERFACTORY factory : device->m_pVideoFactory) EXPECT_EQ(factory, nullptr);
    for (PKSFILTERFACTORY factory : device->m_pAudioFactory) EXPECT_EQ(factory, nullptr);
  }
}

}  // namespace
