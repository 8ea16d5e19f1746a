// Board family 3's video tables as its filter factories hand them to the class driver: one filter per video channel
// named by its component Version and Revision, both pins over the 20 ranges, and the private property set with the
// defaults item that a family naming no defaults does without.
#include <gtest/gtest.h>

#include <vector>

#include "driver/common/ks_guids.h"
#include "driver/families/f3/video/video_filter.h"
#include "driver/families/f3/video/video_pin.h"
#include "driver/forms/video/video_filter_impl.h"
#include "driver/forms/video/video_properties.h"
#include "tests/forms/drain_family.h"

namespace {

TEST(Family3VideoTables, OneFilterPerChannelNamedByVersionAndRevisionOverThe20Ranges) {
  for (ULONG ch = 0; ch < family3::kMaxVideoChannels; ++ch) {
    SCOPED_TRACE(ch);
    const KSFILTER_DESCRIPTOR& filter = family3::VideoFilterDescriptors[ch];
    ASSERT_NE(filter.ComponentId, nullptr);
    EXPECT_EQ(filter.ComponentId->Version, ch + 1);
    EXPECT_EQ(filter.ComponentId->Revision, 21 + ch);
    for (const GUID& field : {filter.ComponentId->Manufacturer, filter.ComponentId->Product,
                              filter.ComponentId->Component, filter.ComponentId->Name})
      EXPECT_TRUE(IsEqualGUID(field, ks_guids::kSubtypeRgb32));
    EXPECT_EQ(filter.Dispatch->Create, &family3::CVideoCaptureFilter::DispatchCreate);
    ASSERT_EQ(filter.PinDescriptorsCount, 2u);
    for (ULONG pin = 0; pin < 2; ++pin) {
      const KSPIN_DESCRIPTOR& ks = filter.PinDescriptors[pin].PinDescriptor;
      EXPECT_EQ(ks.DataRangesCount, 20u);
      EXPECT_EQ(ks.DataRanges, family3::VideoDataRangeList.Entries);
      EXPECT_EQ(filter.PinDescriptors[pin].Dispatch->Create, &family3::CVideoCapturePin::DispatchCreate);
    }
  }
}

// The private set's items by id, with the sizes the class driver checks.
struct Item {
  ULONG id, minProperty, minData;
  bool operator==(const Item&) const = default;
};
std::vector<Item> SettingsItems(const KSAUTOMATION_TABLE& table) {
  std::vector<Item> items;
  for (ULONG s = 0; s < table.PropertySetsCount; ++s) {
    const KSPROPERTY_SET& set = table.PropertySets[s];
    if (!IsEqualGUID(*set.Set, KSPROPSETID_CaptureSettings)) continue;
    for (ULONG i = 0; i < set.PropertiesCount; ++i)
      items.push_back({set.PropertyItem[i].PropertyId, set.PropertyItem[i].MinProperty, set.PropertyItem[i].MinData});
  }
  return items;
}

TEST(Family3VideoTables, OnlyAFamilyNamingItsDefaultsAnswersTheDefaultsItem) {
  EXPECT_EQ(SettingsItems(*family3::VideoFilterDescriptors[0].AutomationTable),
            (std::vector<Item>{{KSPROPERTY_CAPTURESETTINGS_CHANNEL_INFO, 24, 16}, {KSPROPERTY_CAPTURESETTINGS_DEFAULTS, 24, 4}}));
  EXPECT_EQ(SettingsItems(forms::kVideoFilterAutomation<drain_family::VideoFamily>),
            (std::vector<Item>{{KSPROPERTY_CAPTURESETTINGS_CHANNEL_INFO, 24, 16}}));
  EXPECT_EQ(forms::DefaultCaptureSettings<family3::VideoFamily>(), 7u);
  EXPECT_EQ(forms::DefaultCaptureSettings<drain_family::VideoFamily>(), CAPTURE_SETTINGS_DEFAULT);
}

}  // namespace
