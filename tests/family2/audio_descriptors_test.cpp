// Board family 2's audio filter descriptors: the component each entry names, which tells the filter its hardware
// audio channel, and the pin pair each entry uses.
#include <gtest/gtest.h>

#include <string>

#include "driver/families/f2/audio/audio_descriptors.h"

namespace {

constexpr GUID kComponent = {0xE978A303, 0x36E8, 0x4CA3, {0xB4, 0x23, 0x23, 0xB4, 0x63, 0x68, 0x17, 0x65}};

// The data-4 word of the bridge pin's name: 0x1FE2 + its pair.
USHORT BridgePair(const KSFILTER_DESCRIPTOR& d) { return d.PinDescriptors[1].PinDescriptor.Name->Data2 - 0x1FE2; }

TEST(AudioDescriptors, EachSetNamesItsChannelAndEachEntryItsPinPair) {
  struct SetCase {
    const char* name;
    const KSFILTER_DESCRIPTOR* entries;
    ULONG version, revision;
    ULONG (*pair)(ULONG n);
  } sets[] = {
      {"HDAudio", family2::AudioFilterDescriptors.Entries, 1, 21, [](ULONG n) { return n; }},
      {"LineIn", family2::LineInFilterDescriptors.Entries, 5, 24, [](ULONG n) { return 16 + n % 4; }},
  };
  for (const SetCase& set : sets) {
    for (ULONG n = 0; n < 16; ++n) {
      SCOPED_TRACE(std::string(set.name) + " " + std::to_string(n));
      const KSFILTER_DESCRIPTOR& d = set.entries[n];
      ASSERT_NE(d.ComponentId, nullptr);
      EXPECT_EQ(d.ComponentId->Version, set.version);
      EXPECT_EQ(d.ComponentId->Revision, set.revision);
      for (const GUID& id : {d.ComponentId->Manufacturer, d.ComponentId->Product, d.ComponentId->Component,
                             d.ComponentId->Name})
        EXPECT_TRUE(IsEqualGUID(id, kComponent));
      EXPECT_EQ(d.PinDescriptorsCount, family2::kAudioPinCount);
      EXPECT_EQ(BridgePair(d), set.pair(n));
    }
  }
}

}  // namespace
