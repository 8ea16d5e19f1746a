// A started family-6 board's filters, published through the family's device-callback table: an "HDVideo" and an
// "HDAudio" factory per input numbered across boards by the board index (channel + 8 x index), each audio filter
// from the entry of the 32-entry set with its own number, naming its own input's audio; and that set's pin names.
#include <gtest/gtest.h>

#include <string>

#include "driver/common/ks_guids.h"
#include "driver/families/f6/audio/audio_descriptors.h"
#include "platform/ks/filter_factory.h"
#include "tests/family6/family6_fixture.h"

namespace {

using family6_testing::ConfigWith;
using family6_testing::Factories;
using family6_testing::Family6Board;
using family6_testing::StandInVideoFilters;

std::u16string NameOf(PKSFILTERFACTORY factory) { return platform::FactoryRecordOf(factory, "test")->referenceString; }

std::u16string Numbered(const char16_t* name, ULONG n) {
  std::u16string text = name;
  for (const char c : std::to_string(n)) text.push_back(static_cast<char16_t>(c));
  return text;
}

TEST(FilterFactories, EachInputHasItsVideoAndItsOwnAudioFilterNumberedByTheBoardIndex) {
  for (const uint8_t index : {1, 3}) {
    SCOPED_TRACE("index " + std::to_string(index));
    sim::family6::BoardConfig config = ConfigWith();
    config.boardIndex = index;
    Family6Board machine(config, Factories::kFamily);
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    family6::Device* device = machine.Device();
    for (ULONG ch = 0; ch < 8; ++ch) {
      SCOPED_TRACE("channel " + std::to_string(ch));
      const ULONG n = ch + 8 * index;  // channel 5 of board 1: "HDVideo14" and "HDAudio14", audio entry 13
      PKSFILTERFACTORY video = device->m_pVideoFactory[ch];
      ASSERT_NE(video, nullptr);
      EXPECT_TRUE(NameOf(video) == Numbered(u"HDVideo", n + 1));
      EXPECT_EQ(video->FilterDescriptor, &StandInVideoFilters[ch]);
      PKSFILTERFACTORY audio = device->m_pAudioFactory[ch];
      ASSERT_NE(audio, nullptr);
      EXPECT_TRUE(NameOf(audio) == Numbered(u"HDAudio", n + 1));
      EXPECT_EQ(audio->FilterDescriptor, &family6::AudioFilterDescriptors[n]);
      EXPECT_EQ(audio->FilterDescriptor->ComponentId->Version, ch + 1);
      EXPECT_EQ(audio->FilterDescriptor->ComponentId->Revision, ch + 21);
    }
    ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
    for (PKSFILTERFACTORY factory : device->m_pVideoFactory) EXPECT_EQ(factory, nullptr);
    for (PKSFILTERFACTORY factory : device->m_pAudioFactory) EXPECT_EQ(factory, nullptr);
  }
}

// Entries 16 to 31 follow the rules per pair index of entries 0 to 15: the capture pin named as a capture pin for
// pair index mod 4 of 1 or 2, the bridge pin on the standard transport for index mod 4 of 0, and a bridge pin name
// of its own ({BA1184B9-xxxx-...}, xxxx = 0x1FE2 + index). Every entry is an embedded-audio one.
TEST(AudioDescriptors, EveryEntryNamesItsChannelAndItsPinsByItsIndex) {
  for (const ULONG n : {0u, 1u, 2u, 13u, 16u, 17u, 18u, 20u, 31u}) {
    SCOPED_TRACE("entry " + std::to_string(n));
    const KSFILTER_DESCRIPTOR& filter = family6::AudioFilterDescriptors[n];
    EXPECT_EQ(filter.ComponentId->Version, n % 8 + 1);
    EXPECT_EQ(filter.ComponentId->Revision, n % 8 + 21);
    ASSERT_EQ(filter.PinDescriptorsCount, 2u);
    const KSPIN_DESCRIPTOR_EX& capture = filter.PinDescriptors[0];
    const KSPIN_DESCRIPTOR_EX& bridge = filter.PinDescriptors[1];
    const bool captureName = n % 4 == 1 || n % 4 == 2;
    EXPECT_TRUE(IsEqualGUID(*capture.PinDescriptor.Name,
                            captureName ? ks_guids::kCategoryCapture : ks_guids::kCategoryAudio));
    EXPECT_EQ(bridge.Flags, n % 4 == 0 ? ULONG{KSPIN_FLAG_USE_STANDARD_TRANSPORT}
                                       : ULONG{KSPIN_FLAG_DO_NOT_USE_STANDARD_TRANSPORT});
    EXPECT_EQ(bridge.PinDescriptor.Name->Data1, 0xBA1184B9u);
    EXPECT_EQ(bridge.PinDescriptor.Name->Data2, 0x1FE2 + n);
  }
}

}  // namespace
