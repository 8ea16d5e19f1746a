// Board family 4's video and audio tables as its filter factories hand them to the class driver: one video filter per
// channel number under the wide-input boards' GUID, named by its component Version and Revision, both pins over the
// wide-input boards' 158 ranges (the same list, not a copy), the private property set without the defaults item and
// the common default settings; and the eight audio filters, whose Versions alternate between the two inputs.
#include <gtest/gtest.h>

#include <vector>

#include "driver/families/f4/audio/audio_descriptors.h"
#include "driver/families/f4/video/video_filter.h"
#include "driver/families/f4/video/video_pin.h"
#include "driver/forms/video/video_filter_impl.h"
#include "driver/forms/video/video_properties.h"
#include "driver/forms/video/wide_ranges.h"

namespace {

TEST(Family4VideoTables, OneFilterPerChannelNumberOverTheWideBoards158Ranges) {
  for (ULONG ch = 0; ch < family4::kMaxVideoChannels; ++ch) {
    SCOPED_TRACE(ch);
    const KSFILTER_DESCRIPTOR& filter = family4::VideoFilterDescriptors[ch];
    ASSERT_NE(filter.ComponentId, nullptr);
    EXPECT_EQ(filter.ComponentId->Version, ch + 1);
    EXPECT_EQ(filter.ComponentId->Revision, 21 + ch);
    for (const GUID& field : {filter.ComponentId->Manufacturer, filter.ComponentId->Product,
                              filter.ComponentId->Component, filter.ComponentId->Name})
      EXPECT_TRUE(IsEqualGUID(field, forms::wide::kComponentGuid));
    EXPECT_EQ(filter.Dispatch->Create, &family4::CVideoCaptureFilter::DispatchCreate);
    ASSERT_EQ(filter.PinDescriptorsCount, 2u);
    for (ULONG pin = 0; pin < 2; ++pin) {
      const KSPIN_DESCRIPTOR& ks = filter.PinDescriptors[pin].PinDescriptor;
      EXPECT_EQ(ks.DataRangesCount, 158u);
      EXPECT_EQ(ks.DataRanges, forms::wide::VideoDataRangeList.Entries);
      EXPECT_EQ(filter.PinDescriptors[pin].Dispatch->Create, &family4::CVideoCapturePin::DispatchCreate);
    }
  }
}

// Item 0 only: a request for the defaults item is refused by the class driver, and applications use their own.
TEST(Family4VideoTables, ThePrivateSetAnswersTheChannelItemOnly) {
  std::vector<ULONG> items;
  const KSAUTOMATION_TABLE& table = *family4::VideoFilterDescriptors[0].AutomationTable;
  for (ULONG s = 0; s < table.PropertySetsCount; ++s) {
    const KSPROPERTY_SET& set = table.PropertySets[s];
    if (!IsEqualGUID(*set.Set, KSPROPSETID_CaptureSettings)) continue;
    for (ULONG i = 0; i < set.PropertiesCount; ++i) items.push_back(set.PropertyItem[i].PropertyId);
  }
  EXPECT_EQ(items, std::vector<ULONG>{KSPROPERTY_CAPTURESETTINGS_CHANNEL_INFO});
  EXPECT_EQ(forms::DefaultCaptureSettings<family4::VideoFamily>(), CAPTURE_SETTINGS_DEFAULT);
}

TEST(Family4AudioTables, EightFiltersAlternatingBetweenTheTwoInputs) {
  for (ULONG n = 0; n < family4::kAudioFilterCount; ++n) {
    const KSCOMPONENTID* id = family4::AudioFilterDescriptors[n].ComponentId;
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->Version, n % 2 + 1) << n;
    EXPECT_EQ(id->Revision, n % 2 + 21) << n;
  }
  EXPECT_EQ(family4::kAudioFilterCount, 8u);
}

}  // namespace
