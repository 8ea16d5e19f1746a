// Family 6's video filters published through its own device-callback table: channel ch of board index n is
// "HDVideo<ch + 8n + 1>" over filter descriptor ch, which names the channel by its component ID and offers one
// capture pin over the family's 132 ranges; an application sees one pin type and the channel's component ID, and a
// pin without a signal reads message frames drawn over eight vertical colour bars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/common/ks_guids.h"
#include "driver/families/f6/video/family6_ranges.h"
#include "driver/families/f6/video/video_filter.h"
#include "platform/ks/filter_factory.h"
#include "tests/family6/video_board.h"

namespace {

using family6_video_testing::Bytes;
using family6_video_testing::CallerRange;
using family6_video_testing::ConfigWith;
using family6_video_testing::ConnectedPin;
using family6_video_testing::Identifier;
using family6_video_testing::Numbered;
using family6_video_testing::OpenFilter;
using family6_video_testing::SetCaptureSettings;
using family6_video_testing::VideoBoard;

std::u16string NameOf(PKSFILTERFACTORY factory) { return platform::FactoryRecordOf(factory, "test")->referenceString; }

TEST(VideoFilters, EachInputIsAFilterOfOneCapturePinOverTheFamilysRanges) {
  sim::family6::BoardConfig config = ConfigWith();
  config.boardIndex = 3;  // the highest numbers: "HDVideo25" to "HDVideo32"
  {
  VideoBoard machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family6::Device* device = machine.Device();
  for (ULONG ch = 0; ch < 8; ++ch) {
    SCOPED_TRACE("channel " + std::to_string(ch));
    PKSFILTERFACTORY factory = device->m_pVideoFactory[ch];
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(NameOf(factory) == Numbered(u"HDVideo", ch + 25));
    const KSFILTER_DESCRIPTOR* filter = factory->FilterDescriptor;
    ASSERT_EQ(filter, &family6::VideoFilterDescriptors[ch]);
    const KSCOMPONENTID& id = *filter->ComponentId;
    EXPECT_TRUE(IsEqualGUID(id.Manufacturer, ks_guids::kSubtypeRgb32) && IsEqualGUID(id.Name, ks_guids::kSubtypeRgb32));
    EXPECT_EQ(id.Version, ch + 1);
    EXPECT_EQ(id.Revision, ch + 21);
    ASSERT_EQ(filter->PinDescriptorsCount, 1u);
    const KSPIN_DESCRIPTOR_EX& pin = filter->PinDescriptors[0];
    EXPECT_TRUE(IsEqualGUID(*pin.PinDescriptor.Name, ks_guids::kPinNameVideoCapture));
    EXPECT_EQ(pin.PinDescriptor.DataRangesCount, family6::kVideoRangeCount);
    EXPECT_EQ(pin.PinDescriptor.DataRanges, family6::VideoDataRangeList.Entries);
    EXPECT_NE(pin.IntersectHandler, nullptr);
  }

  }

  // On board index 0 an application opening channel 7's filter, "HDVideo8", finds one pin type and Version 8.
  VideoBoard first;
  ASSERT_EQ(first.Start(), STATUS_SUCCESS);
  OpenFilter filter(first.Device()->m_pKsDevice, 7);
  ASSERT_EQ(filter.Status(), STATUS_SUCCESS);
  KSPROPERTY types = Identifier(KSPROPSETID_Pin, KSPROPERTY_PIN_CTYPES, KSPROPERTY_TYPE_GET);
  ULONG count = 0;
  uint64_t returned = 0;
  ASSERT_EQ(filter.Property(&types, sizeof types, &count, sizeof count, &returned), STATUS_SUCCESS);
  EXPECT_EQ(count, 1u);
  KSPROPERTY component = Identifier(KSPROPSETID_General, KSPROPERTY_GENERAL_COMPONENTID, KSPROPERTY_TYPE_GET);
  KSCOMPONENTID id{};
  ASSERT_EQ(filter.Property(&component, sizeof component, &id, sizeof id, &returned), STATUS_SUCCESS);
  EXPECT_EQ(id.Version, 8u);
  EXPECT_EQ(id.Revision, 28u);
}

// At a fixed rate a channel without a signal still gets frames: message frames whose background is eight bars of
// 240 pixels across a 1920-wide frame, white first and black last, each a colour of its own and darker than the one
// before (the bars' luma falls from white through yellow, cyan, green, magenta, red and blue to black).
TEST(VideoFilters, MessageFramesShowTheirTextOverEightColourBars) {
  constexpr ULONG ch = 2;
  constexpr uint32_t kWidth = 1920, kHeight = 1080, kFrameBytes = kWidth * kHeight * 2;
  sim::family6::BoardConfig config = ConfigWith();
  config.inputs[ch].signalPresent = false;
  VideoBoard machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  SetCaptureSettings(machine.Device(), CAPTURE_SETTINGS_FIXED_FRAME_RATE);
  OpenFilter filter(machine.Device()->m_pKsDevice, ch);
  ASSERT_EQ(filter.Status(), STATUS_SUCCESS);
  Bytes format;
  ASSERT_EQ(filter.Intersect(CallerRange(0), 1024, &format), STATUS_SUCCESS);  // YUY2 1920 x 1080 at 60
  ConnectedPin pin(filter, format);
  ASSERT_EQ(pin.Status(), STATUS_SUCCESS);
  for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) ASSERT_EQ(pin.SetState(state), STATUS_SUCCESS);
  Bytes frame;
  ASSERT_EQ(pin.ReadFrame(frame, kFrameBytes), kFrameBytes);

  // Row 0 lies above any text: every macropixel of a bar equals the bar's first.
  const auto macropixel = [&](uint32_t x) { return std::vector<uint8_t>(&frame[2 * x], &frame[2 * x + 4]); };
  int previousLuma = 256;
  for (uint32_t bar = 0; bar < 8; ++bar) {
    SCOPED_TRACE("bar " + std::to_string(bar));
    const std::vector<uint8_t> first = macropixel(bar * 240);
    for (uint32_t x = bar * 240; x < (bar + 1) * 240; x += 2) ASSERT_EQ(macropixel(x), first) << "x " << x;
    EXPECT_LT(first[0], previousLuma);
    previousLuma = first[0];
  }
  EXPECT_GT(frame[0], 200) << "the first bar is not white";
  EXPECT_EQ(frame[2 * 1919], 16) << "the last bar is not black";
  // Every row is row 0 but for the text.
  size_t rowsLikeTheFirst = 0;
  for (uint32_t y = 1; y < kHeight; ++y)
    rowsLikeTheFirst += std::memcmp(&frame[y * 2 * kWidth], frame.data(), 2 * kWidth) == 0 ? 1 : 0;
  EXPECT_GT(rowsLikeTheFirst, kHeight / 2);
  EXPECT_LT(rowsLikeTheFirst, kHeight - 1) << "no text over the bars";
}

}  // namespace
