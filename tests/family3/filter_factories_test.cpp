// A started family-3 board's filter factories: one "HDVideo" factory per input over that input's video descriptor and,
// on the one-input model only, an "HDAudio" factory, numbered across boards by the board index; all removed at stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/common/pci_ids.h"
#include "driver/families/f3/audio/audio_descriptors.h"
#include "driver/families/f3/video/video_filter.h"
#include "platform/ks/filter_factory.h"
#include "tests/family3/family3_fixture.h"

namespace {

using family3_testing::ConfigWith;
using family3_testing::Factories;
using family3_testing::Family3Board;

// The name comes from the platform's own record of the factory, not from a field of
// KSFILTERFACTORY, so the tests call this only after asserting that the pointer is not null.
std::u16string NameOf(PKSFILTERFACTORY factory) {
  return platform::FactoryRecordOf(factory, "test")->referenceString;
}

TEST(FilterFactories, NamesDescriptorsAndAudioFollowTheModelAndBoardIndex) {
  const struct {
    USHORT deviceId;
    uint8_t boardIndex;
    // In these rows a video name's number is board index times the model's input count, plus
    // channel, plus one: the four-input board at index 1 begins at 1 * 4 + 0 + 1 = 5. The audio
    // number is board index plus one.
    std::vector<std::u16string> video;
    std::u16string audio;  // empty: no audio factory
    ULONG audioEntry;
  } cases[] = {
      {pci_ids::family3::kSingleWithAudio, 0, {u"HDVideo1"}, u"HDAudio1", 0},
      {pci_ids::family3::kSingleWithAudio, 2, {u"HDVideo3"}, u"HDAudio3", 2},
      {pci_ids::family3::kQuad, 1, {u"HDVideo5", u"HDVideo6", u"HDVideo7", u"HDVideo8"}, u"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("device " + std::to_string(c.deviceId) + " index " + std::to_string(c.boardIndex));
    sim::family3::BoardConfig config = ConfigWith(c.deviceId);
    config.boardIndex = c.boardIndex;
    Family3Board machine(config, Factories::kFamily);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family3::Device* device = machine.Device();
    // The loop runs over every slot of the array rather than the model's inputs, so a factory
    // created for an input the board lacks is caught as well.
    for (ULONG ch = 0; ch < family3::kMaxVideoChannels; ++ch) {
      SCOPED_TRACE("channel " + std::to_string(ch));
      PKSFILTERFACTORY factory = device->m_pVideoFactory[ch];
      if (ch >= c.video.size()) {
        EXPECT_EQ(factory, nullptr);
        continue;
      }
      ASSERT_NE(factory, nullptr);
      EXPECT_TRUE(NameOf(factory) == c.video[ch]);
      // The descriptor follows the channel alone: HDVideo5 on board index 1 is channel 0 and uses
      // entry 0.
      EXPECT_EQ(factory->FilterDescriptor, &family3::VideoFilterDescriptors[ch]);
    }
    for (ULONG a = 0; a < family3::kAudioChannels; ++a) {
      SCOPED_TRACE("audio " + std::to_string(a));
      PKSFILTERFACTORY factory = device->m_pAudioFactory[a];
      if (a != 0 || c.audio.empty()) {
        EXPECT_EQ(factory, nullptr);
        continue;
      }
      ASSERT_NE(factory, nullptr);
      EXPECT_TRUE(NameOf(factory) == c.audio);
      // Unlike video, the audio descriptor follows the board index, so index 2 expects entry 2
      // although its factory sits in slot 0.
      EXPECT_EQ(factory->FilterDescriptor, &family3::AudioFilterDescriptors[c.audioEntry]);
    }

    ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
    // The device is read again after the stop, so its arrays must outlive the stop and hold null
    // in every slot.
    for (PKSFILTERFACTORY factory : device->m_pVideoFactory) EXPECT_EQ(factory, nullptr);
    for (PKSFILTERFACTORY factory : device->m_pAudioFactory) EXPECT_EQ(factory, nullptr);
  }
}

}  // namespace
